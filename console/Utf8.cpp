// UTF-8 text to and from characters.
#include "console/Utf8.h"

#include <utf8proc.h>

#include "console/Cp437.h"

namespace qp {

std::u32string fromUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  const auto* b = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
  while (left > 0) {
    if (*b < 0x80) {
      out += static_cast<char32_t>(*b++);
      --left;
      continue;
    }
    utf8proc_int32_t cp = -1;
    utf8proc_ssize_t n = utf8proc_iterate(b, left, &cp);
    // Only the offending byte is skipped, so decoding resumes at the very next one: E2 82 41 gives
    // two placeholders and then "A". Every pass consumes at least one byte, so the loop ends.
    if (n <= 0 || cp < 0) {
      out += Placeholder;
      ++b;
      --left;
      continue;
    }
    out += static_cast<char32_t>(cp);
    b += n;
    left -= n;
  }
  return out;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  // A lower bound only: each character takes one to four bytes.
  out.reserve(text.size());
  for (char32_t c : text) appendUtf8(out, c);
  return out;
}

}  // namespace qp
