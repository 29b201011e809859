#include "console/Cp437.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>

namespace qp {

namespace {
constexpr char16_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Unicode -> PC character, sorted for a binary search: built by the
// compiler, so that nothing is allocated or run for it at start-up.
struct Reverse {
  char16_t u;
  uint8_t pc;
};
// 31 low glyphs (byte 0 is left out, as its entry is a plain space), 128 high ones and one alias.
// A further entry needs a larger size, or the build stops at the write past the end.
constexpr size_t kReverseSize = 31 + 128 + 1;
constexpr std::array<Reverse, kReverseSize> kReverse = [] {
  std::array<Reverse, kReverseSize> t{};
  size_t n = 0;
  for (int b = 1; b < 32; ++b) t[n++] = {kLow[b], static_cast<uint8_t>(b)};
  for (int b = 0x80; b < 0x100; ++b) t[n++] = {kHigh[b - 0x80], static_cast<uint8_t>(b)};
  t[n++] = {0x03B2, 0xE1};  // beta, often typed for the German sharp s glyph
  std::sort(t.begin(), t.end(), [](const Reverse& a, const Reverse& b) { return a.u < b.u; });
  return t;
}();
// With two equal keys, the byte found would depend on how the sort happened to order them. Equal
// keys are neighbours after the sort, so comparing neighbours is enough.
static_assert(std::adjacent_find(kReverse.begin(), kReverse.end(),
                                 [](const Reverse& a, const Reverse& b) { return a.u == b.u; }) ==
                  kReverse.end(),
              "each character stands for one PC character");
}  // namespace

char32_t cp437ToUnicode(uint8_t b) {
  if (b < 32) return b == 0 ? U' ' : kLow[b];
  if (b < 0x7F) return b;
  if (b == 0x7F) return 0x2302;
  return kHigh[b - 0x80];
}

// Keeps 0 as 0 where cp437ToUnicode gives a space, so that each byte survives fromCp437 followed
// by toCp437.
char32_t cp437Char(uint8_t b) { return b == 0 ? U'\0' : cp437ToUnicode(b); }

// Codes below 0x80 pass unchanged, control codes included, so both 1 and 0x263A give byte 1.
// Returns -1 when the page has no such character.
int unicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp == 0x2302) return 0x7F;
  if (cp > 0xFFFF) return -1;
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                             [](const Reverse& r, char32_t c) { return r.u < c; });
  // The search stops at the first entry not below cp, which may be a neighbour: 0x00A4 lands on
  // 0x00A5 and must give -1, not 0x9D.
  return it == kReverse.end() || it->u != cp ? -1 : it->pc;
}

// Control bytes become glyphs too: a line feed, 10, turns into 0x25D9. Text must be split into
// lines before it comes here.
std::u32string fromCp437(std::string_view bytes) {
  std::u32string out(bytes.size(), U' ');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = cp437Char(static_cast<uint8_t>(bytes[i]));
  return out;
}

std::string toCp437(std::u32string_view text, char fallback) {
  std::string out(text.size(), ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    int b = unicodeToCp437(text[i]);
    out[i] = b < 0 ? fallback : static_cast<char>(b);
  }
  return out;
}

std::string cp437(std::string_view s) { return toCp437(fromUtf8(s)); }

std::string toUtf8(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) appendUtf8(out, cp437ToUnicode(b));
  return out;
}

char32_t shownAsSlow(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return c;
  if (c == 0) return U' ';
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return Placeholder;
  if (c < 0x300) return c;  // Latin letters and signs: one column each
  if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return Placeholder;
  // Asked before the width test, so that a width other than 1 reported by utf8proc cannot turn a
  // PC glyph into the placeholder.
  if (unicodeToCp437(c) >= 0) return c;  // every PC glyph fits one cell
  auto cp = static_cast<utf8proc_int32_t>(c);
  if (utf8proc_charwidth(cp) != 1) return Placeholder;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return Placeholder;
    default: return c;
  }
}

char printerByte(char32_t c) {
  // The page's own characters come first; the switch sees only what it lacks. One character always
  // gives one byte, so an ellipsis prints as a single dot and columns keep their place.
  int b = unicodeToCp437(c);
  if (b >= 0) return static_cast<char>(b);
  switch (c) {
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
    case 0x00AB:
    case 0x00BB: return '"';
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032: return '\'';
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212: return '-';
    case 0x2026: return '.';
    default: return '?';
  }
}

}  // namespace qp
