#pragma once
// Characters: code page 437, the PC character set, to and from Unicode, and
// what a screen cell and the printer make of a character. UTF-8 text to and
// from characters is console/Utf8.h's, included here.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/Utf8.h"

namespace qp {

// The glyph a screen cell shows for a byte (control codes show their PC symbols).
char32_t cp437ToUnicode(uint8_t byte);
// The code page 437 code of a character; -1 when code page 437 has none.
// ASCII (its control codes included) is its own code, and each PC symbol of
// a control code gives that code back.
int unicodeToCp437(char32_t cp);
// The character a byte of a code page 437 file stands for: its glyph, and
// U+0000 for the byte 0, so that every byte comes back as it was.
char32_t cp437Char(uint8_t byte);

// Code page 437 bytes as characters, and back (a character without a code
// becomes `fallback`).
std::u32string fromCp437(std::string_view bytes);
std::string toCp437(std::u32string_view text, char fallback = '?');

// UTF-8 text to code-page-437 bytes (characters without a CP437 code become
// '?'), and code page 437 bytes to UTF-8: for tests that look at file bytes.
std::string cp437(std::string_view utf8);
std::string toUtf8(std::string_view bytes);

// The screen shows in each cell one character of one column. What cannot be
// shown so (a control code, a combining mark, a wide East Asian character)
// shows as this placeholder, and stays in the text as it is.
constexpr char32_t Placeholder = 0xFFFD;
// What a screen cell shows for a character: itself, a blank for U+0000 (as
// the PC showed the byte 0), or the placeholder.
char32_t shownAsSlow(char32_t c);
inline char32_t shownAs(char32_t c) { return c >= 0x20 && c < 0x7F ? c : shownAsSlow(c); }

// The byte the printer gets for a character: its code page 437 code, the
// nearest plain character for the typographic ones (quotes, dashes, the
// ellipsis), '?' for any other.
char printerByte(char32_t c);

}  // namespace qp
