#pragma once
// Code page 437, the PC character set, to and from Unicode.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/Utf8.h"

namespace qp {

// The glyph a screen cell shows for a byte (control codes show their PC symbols).
char32_t cp437ToUnicode(uint8_t byte);
// The byte for a typed or written character; -1 when code page 437 has none.
int unicodeToCp437(char32_t cp);
// UTF-8 text to code-page-437 bytes (for fixed texts written in source as UTF-8;
// characters without a CP437 code become '?').
std::string cp437(std::string_view utf8);
// CP437 bytes to UTF-8 (for showing screen rows in tests and messages).
std::string toUtf8(std::string_view bytes);

}  // namespace qp
