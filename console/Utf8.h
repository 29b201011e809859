#pragma once
// UTF-8 text to and from characters. appendUtf8 is inline so that the PDF
// renderer and the terminal tests, which do not link the console, share it
// too; fromUtf8 and toUtf8 are the console's (console/Utf8.cpp).
#include <string>
#include <string_view>

namespace qp {

// UTF-8 text as characters. A byte that starts no valid sequence becomes
// U+FFFD. For the program's own texts, written in source as UTF-8.
std::u32string fromUtf8(std::string_view utf8);
// Characters as UTF-8.
std::string toUtf8(std::u32string_view text);

// One code point as UTF-8 into `out`, which has room for four bytes; the
// bytes written.
inline int encodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// One code point appended as UTF-8.
inline void appendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(encodeUtf8(cp, bytes)));
}

}  // namespace qp
