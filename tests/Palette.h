#pragma once
// The colours the screen must show, by the role of what they colour, as
// the tests expect them: PC colour numbers written here once, so that a
// change to the colour the program gives a role fails every test that
// looks at that role.
namespace qp::palette {

constexpr int Background = 1;  // blue: behind everything the program shows
constexpr int Ruler = 3;       // cyan: the ruler on row 1
constexpr int RulerMark = 12;  // light red: the ruler's L and R
constexpr int Legend = 3;      // cyan: the key legend on row 25
constexpr int Text = 7;        // white: the document's text, and plain writes
constexpr int Box = 9;         // light blue: the frames of the menus and dialogs
constexpr int Notice = 11;     // light cyan: notices, menu entries, the help's prose
constexpr int Error = 12;      // light red: errors, and what must catch the eye
constexpr int Heading = 14;    // yellow: headings, prompts and questions
constexpr int Bright = 15;     // bright white: the brackets the help shows as typed
// A word picked out in reverse: the background's colour on the text's.
constexpr int ReverseFg = Background, ReverseBg = Text;

}  // namespace qp::palette
