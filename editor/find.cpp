// Ctrl+F finds a text (letter case aside) from just after the cursor on,
// round to the top; Ctrl+R replaces every occurrence of a text, case and
// all, from the top of the document. Both ask on row 25.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/Colours.h"
#include "console/Cp437.h"
#include "editor/Editor.h"

namespace qp {

namespace {

// A notice of 78 characters, the text from column 5.
std::u32string noticeText(const std::u32string& text) {
  std::u32string s = U"    " + text;
  s.resize(78, U' ');
  return s;
}

// Letters of either case as one: the Latin, Greek and Cyrillic alphabets.
constexpr char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;                            // Latin-1
  if (c >= 0x100 && c <= 0x137) return c | 1;                                        // Ā ā .. Ķ ķ
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c + (c & 1);  // Ĺ ĺ .. Ň ň, Ź ź .. Ž ž
  if (c >= 0x14A && c <= 0x177) return c | 1;                                        // Ŋ ŋ .. Ŷ ŷ
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;                         // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                                       // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

std::u32string folded(std::u32string_view s) {
  std::u32string out(s);
  for (char32_t& c : out) c = foldCase(c);
  return out;
}

// foldCase for the characters a line keeps in bytes: a letter below U+0100
// folds to one below U+0100, and none above to one below.
constexpr std::array<uint8_t, 256> kFoldedByte = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(foldCase(c));
  return t;
}();

// Where `key` (folded) first stands in the line at or after `from`, letter
// case aside: the line read where it is, each character folded as it is
// compared.
size_t findFolded(const Line& line, std::u32string_view key, size_t from) {
  const size_t m = key.size();
  return line.visit([&](auto chars) -> size_t {
    const size_t n = chars.size();
    if (m == 0 || from > n || n - from < m) return Line::npos;
    using Char = typename decltype(chars)::value_type;
    auto fold = [](Char c) -> char32_t {
      if constexpr (sizeof(Char) == 1) return kFoldedByte[c];
      else return foldCase(c);
    };
    if constexpr (sizeof(Char) == 1)
      for (char32_t k : key)
        if (k > 0xFF) return Line::npos;  // a line of bytes cannot hold it
    const char32_t first = key[0];
    for (size_t i = from, last = n - m; i <= last; ++i) {
      if (fold(chars[i]) != first) continue;
      size_t k = 1;
      while (k < m && fold(chars[i + k]) == key[k]) ++k;
      if (k == m) return i;
    }
    return Line::npos;
  });
}

// A text as a line of this document holds it: in a code page 437 document
// a character is the PC's own, as typing makes it.
std::u32string asStored(const Program& p, std::u32string s) {
  if (p.fileForm.encoding == FileForm::Encoding::Cp437)
    for (char32_t& c : s)
      if (canStore(p.fileForm, c)) c = cp437Char(static_cast<uint8_t>(unicodeToCp437(c)));
  return s;
}

}  // namespace

std::optional<std::u32string> askOnRow25(Program& p, std::string_view prompt, std::u32string_view offered,
                                         bool escapeCancels) {
  Console& con = p.con;
  // Where the user was, to come back to.
  p.cursorRow = std::clamp(con.cursorRow(), EditTop, EditBottom);
  p.cursorCol = con.cursorColumn();
  openMessageRow(p, colour::Heading);
  con.locate(25, 1, true);
  std::optional<std::u32string> answer =
      escapeCancels ? con.readLineOrEscape(prompt, offered) : con.readLine(prompt, offered);
  closeMessageRow(p, RowBlank::InLegendColour);
  con.locate(p.cursorRow, p.cursorCol, true);
  return answer;
}

void findText(Program& p) {
  std::u32string what = *askOnRow25(p, "Find: ", p.lastFind);
  if (what.empty()) return;
  p.lastFind = what;
  const std::u32string key = folded(asStored(p, what));
  const int count = std::max(p.lineCount, 1);
  const int here = std::clamp(p.currentLine, 1, count);
  const auto start = static_cast<size_t>(std::max(p.textCol, 1));  // just after the cursor
  // From the cursor's line on, round to the top and back to the cursor.
  for (int n = 0; n <= count; ++n) {
    const int line = (here - 1 + n) % count + 1;
    const Line& text = p.lines.at(line);
    size_t at = findFolded(text, key, n == 0 ? start : 0);
    if (n == count && at != Line::npos && at >= start) at = Line::npos;
    if (at == Line::npos) continue;
    // A find never changes the text: a match beyond the right margin (a long
    // line) takes the cursor only as far as the column after it, where
    // standing does not wrap the line.
    const int col = std::min({screenCol(p, static_cast<int>(at) + 1), p.rightMargin + 1, Console::Cols});
    goToLine(p, line, col);
    return;
  }
  showNotice(p, noticeText(U"Not found: " + what), 2);
}

void replaceText(Program& p) {
  Console& con = p.con;
  const std::u32string from = asStored(p, *askOnRow25(p, "Replace: ", {}));
  if (from.empty()) return;
  const std::u32string with = *askOnRow25(p, "With: ", {});
  if (cannotStoreLine(p, with)) return;  // refused, as typing refuses it
  const std::u32string by = asStored(p, with);
  int replaced = 0;
  for (int i = 1; i <= p.lineCount; ++i) {
    const std::u32string line = p.lines.at(i).str();
    size_t at = line.find(from);
    if (at == std::u32string::npos) continue;
    std::u32string out;
    size_t done = 0;
    for (; at != std::u32string::npos; at = line.find(from, done)) {
      out.append(line, done, at - done);
      out += by;
      done = at + from.size();
      ++replaced;
    }
    out.append(line, done);
    // A line longer than the margins keeps its whole text, as a long line
    // read from a file does.
    p.lines.set(i, out);
    refreshLine(p, i);
  }
  if (replaced > 0) redrawScreen(p);
  con.locate(p.cursorRow, p.cursorCol, true);
  showNotice(p,
             noticeText(U"Replaced " + fromUtf8(std::to_string(replaced)) +
                        (replaced == 1 ? U" time." : U" times.")),
             3);
}

}  // namespace qp
