#pragma once
// The colours of the screen, by what they mark. A cell's colour is a number
// of the PC's sixteen: these are the only ones the program sets.
namespace qp::colour {

constexpr int Background = 1;  // blue: the background of the whole run
constexpr int Legend = 3;      // cyan: the key legend on row 25, the ruler on row 1
constexpr int Text = 7;        // white: the document's text, and what a screen writes plainly
constexpr int Box = 9;         // light blue: the frames around the menus and the margins dialog
constexpr int Notice = 11;     // light cyan: notices, menu entries, the help's prose
constexpr int Error = 12;      // light red: errors, and what must catch the eye (the ruler's L and R)
constexpr int Heading = 14;    // yellow: headings, prompts and questions
constexpr int Bright = 15;     // bright white: the brackets the help shows as typed

}  // namespace qp::colour
