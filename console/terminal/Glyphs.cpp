#include "console/terminal/Glyphs.h"

#include "console/terminal/Description.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

#include "console/Cp437.h"

namespace qp {

namespace {
// The line-drawing character nearest to a Unicode glyph, as the VT100 names
// it in its line-drawing set, and the plain character that stands in where
// the terminal has no such set. Double and mixed lines become single ones.
struct LineGlyph {
  char vt100, plain;
};
LineGlyph lineDrawing(char32_t u) {
  switch (u) {
    case 0x2500:
    case 0x2550: return {'q', '-'};
    case 0x2502:
    case 0x2551: return {'x', '|'};
    case 0x250C:
    case 0x2552:
    case 0x2553:
    case 0x2554: return {'l', '+'};
    case 0x2510:
    case 0x2555:
    case 0x2556:
    case 0x2557: return {'k', '+'};
    case 0x2514:
    case 0x2558:
    case 0x2559:
    case 0x255A: return {'m', '+'};
    case 0x2518:
    case 0x255B:
    case 0x255C:
    case 0x255D: return {'j', '+'};
    case 0x251C:
    case 0x255E:
    case 0x255F:
    case 0x2560: return {'t', '+'};
    case 0x2524:
    case 0x2561:
    case 0x2562:
    case 0x2563: return {'u', '+'};
    case 0x252C:
    case 0x2564:
    case 0x2565:
    case 0x2566: return {'w', '+'};
    case 0x2534:
    case 0x2567:
    case 0x2568:
    case 0x2569: return {'v', '+'};
    case 0x253C:
    case 0x256A:
    case 0x256B:
    case 0x256C: return {'n', '+'};
    case 0x2591: return {'h', '#'};
    case 0x2592:
    case 0x2593: return {'a', ':'};
    case 0x2588:
    case 0x2584:
    case 0x2580:
    case 0x258C:
    case 0x2590:
    case 0x25A0: return {'0', '#'};
    case 0x00B0: return {'f', '\''};
    case 0x00B1: return {'g', '#'};
    case 0x2022:
    case 0x2219:
    case 0x00B7: return {'~', 'o'};
    case 0x2264: return {'y', '<'};
    case 0x2265: return {'z', '>'};
    case 0x03C0: return {'{', '*'};
    case 0x00A3: return {'}', 'f'};
    case 0x2666: return {'`', '+'};
    case 0x2190:
    case 0x25C4: return {',', '<'};
    case 0x2192:
    case 0x25BA: return {'+', '>'};
    case 0x2191:
    case 0x25B2: return {'-', '^'};
    case 0x2193:
    case 0x25BC: return {'.', 'v'};
    default: return {0, 0};
  }
}

// A plain letter for the accented ones, so that words stay readable.
char plainLetter(char32_t u) {
  static const struct {
    char32_t u;
    char c;
  } table[] = {
      {0xC7, 'C'},   {0xFC, 'u'},   {0xE9, 'e'},   {0xE2, 'a'},   {0xE4, 'a'},   {0xE0, 'a'},   {0xE5, 'a'},
      {0xE7, 'c'},   {0xEA, 'e'},   {0xEB, 'e'},   {0xE8, 'e'},   {0xEF, 'i'},   {0xEE, 'i'},   {0xEC, 'i'},
      {0xC4, 'A'},   {0xC5, 'A'},   {0xC9, 'E'},   {0xE6, 'a'},   {0xC6, 'A'},   {0xF4, 'o'},   {0xF6, 'o'},
      {0xF2, 'o'},   {0xFB, 'u'},   {0xF9, 'u'},   {0xFF, 'y'},   {0xD6, 'O'},   {0xDC, 'U'},   {0xA2, 'c'},
      {0xA5, 'Y'},   {0x192, 'f'},  {0xE1, 'a'},   {0xED, 'i'},   {0xF3, 'o'},   {0xFA, 'u'},   {0xF1, 'n'},
      {0xD1, 'N'},   {0xAA, 'a'},   {0xBA, 'o'},   {0xBF, '?'},   {0xA1, '!'},   {0xAB, '<'},   {0xBB, '>'},
      {0xDF, 's'},   {0xB5, 'u'},   {0xF7, '/'},   {0xA0, ' '},   {0x2248, '~'}, {0x2261, '='}, {0xAC, '-'},
      {0x2302, '^'}, {0x263A, 'o'}, {0x263B, 'o'}, {0x2665, '*'}, {0x2663, '*'}, {0x2660, '*'},
  };
  for (const auto& e : table)
    if (e.u == u) return e.c;
  return '?';
}
}  // namespace

void Glyphs::setUp(bool utf8) {
  utf8_ = utf8;
  auto capability = [](const char* name) {
    const char* v = description::string(name);
    return v ? std::string(v) : std::string();
  };
  acsc_ = capability("acsc");
  enterLineDrawing_ = capability("smacs");
  others_.clear();
  for (char32_t c = 0; c < ascii_.size(); ++c) ascii_[c] = glyphFor(c);
  // The PC's own characters, looked up once now rather than on the screen's
  // first showing of each.
  for (int b = 0; b < 256; ++b) {
    const char32_t u = cp437ToUnicode(static_cast<uint8_t>(b));
    pc_[static_cast<size_t>(b)] = u < ascii_.size() ? ascii_[u] : glyphFor(u);
  }
}

const Glyphs::Glyph& Glyphs::beyondAscii(char32_t c) const {
  // A character code page 437 has (its code gives the same character back:
  // beta shares the sharp s's code, but not its glyph).
  if (const int b = unicodeToCp437(c); b >= 0 && cp437ToUnicode(static_cast<uint8_t>(b)) == c)
    return pc_[static_cast<size_t>(b)];
  auto it = others_.find(c);
  return it != others_.end() ? it->second : others_.emplace(c, glyphFor(c)).first->second;
}

Glyphs::Glyph Glyphs::glyphFor(char32_t u) const {
  Glyph g;
  // The console keeps control codes out of the cells; should one come, it
  // never reaches the terminal as a control.
  if (u < 0x20 || u == 0x7F) u = Placeholder;
  if (u < 0x7F) {
    g.bytes.assign(static_cast<char>(u));
    return g;
  }
  // Sent as itself where the terminal's locale takes it for one column.
  if (utf8_ && wcwidth(static_cast<wchar_t>(u)) == 1) {
    char utf[4];
    g.bytes.assign(std::string_view(utf, static_cast<size_t>(encodeUtf8(u, utf))));
    return g;
  }
  return standIn(u);
}

// Out of line: a UTF-8 terminal shows nearly every character as itself, and
// this code stays off the pages a session touches.
[[gnu::noinline]] Glyphs::Glyph Glyphs::standIn(char32_t u) const {
  const bool utf8 = utf8_;
  Glyph g;
  if (LineGlyph line = lineDrawing(u); line.vt100) {
    // The terminal's line-drawing set (its acsc pairs: the VT100's name,
    // then the terminal's own byte); where it has none, plain ASCII.
    size_t at = acsc_.find(line.vt100);
    while (at != std::string::npos && at % 2 != 0) at = acsc_.find(line.vt100, at + 1);
    if (at != std::string::npos && at + 1 < acsc_.size() && !enterLineDrawing_.empty()) {
      g.bytes.assign(acsc_[at + 1]);
      g.lineDrawing = true;
    } else {
      g.bytes.assign(line.plain);
      g.lineDrawing = false;
    }
    return g;
  }
  // A locale that can encode the character itself (Latin-1 and the like).
  char mb[MB_LEN_MAX];
  std::mbstate_t st{};
  size_t n = wcrtomb(mb, static_cast<wchar_t>(u), &st);
  if (!utf8 && n != static_cast<size_t>(-1) && n > 0 && wcwidth(static_cast<wchar_t>(u)) == 1 &&
      g.bytes.assign(std::string_view(mb, n))) {
    g.lineDrawing = false;
    return g;
  }
  g.bytes.assign(plainLetter(u));
  g.lineDrawing = false;
  return g;
}

}  // namespace qp
