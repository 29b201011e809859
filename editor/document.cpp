// The document's own operations: keeping lineLength, lineEnd and lineCount
// true to the text, the position read back from the screen cursor, and the
// text slices every editing operation uses.
#include <algorithm>
#include <utility>

#include "editor/Editor.h"

namespace qp {

int rtrimLength(std::u32string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return static_cast<int>(n);
}

int rtrimLength(const Line& line) {
  return line.visit([](auto chars) {
    size_t n = chars.size();
    while (n > 0 && chars[n - 1] == ' ') --n;
    return static_cast<int>(n);
  });
}

bool indented(const Line& line) {
  if (line.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (line[i] != ' ') return false;
  return true;
}

void refreshLine(Program& p, int i) { setLineLength(p, i, rtrimLength(std::as_const(p.lines)[i])); }

void emptyDocument(Program& p, Lengths lengths) {
  // Read first, so that a slot already as wanted is not reached for writing.
  const auto& lines = std::as_const(p.lines);
  for (int i = 1; i <= LineSlots; ++i)
    if (!lines[i].empty()) p.lines[i].clear();
  if (lengths == Lengths::Kept) return;
  const auto& lineLengths = std::as_const(p.lineLength);
  const auto& ends = std::as_const(p.lineEnd);
  for (int i = 1; i <= LineSlots; ++i) {
    if (lineLengths[i] != 0) p.lineLength[i] = 0;
    if (ends[i] != p.leftMargin) p.lineEnd[i] = p.leftMargin;
  }
}

bool holdsText(const Program& p) {
  for (int i = 1, n = std::clamp(p.lineCount, 0, LineSlots); i <= n; ++i)
    if (!p.lines[i].empty()) return true;
  return false;
}

void refreshAllLines(Program& p) {
  p.longestLine = 0;
  // Read without marking the lines as written, and a length written only
  // where it changed (the undo history looks only at slots marked so).
  const auto& lines = std::as_const(p.lines);
  const auto& lengths = std::as_const(p.lineLength);
  for (int i = 1; i <= p.lineCount; ++i) {
    const int n = rtrimLength(lines[i]);
    if (lengths[i] != n) p.lineLength[i] = n;
    p.longestLine = std::max(p.longestLine, n);
  }
}

void readPosition(Program& p) {
  p.cursorCol = p.con.cursorColumn();
  p.currentLine = lineOnRow(p, p.cursorRow);
}

void settlePosition(Program& p, int row, int col) {
  p.cursorRow = row;
  p.cursorCol = col;
  p.textCol = std::max(1, textPos(p, col));
  p.currentLine = std::max(1, lineOnRow(p, row));
  refreshLine(p, p.currentLine);
}

void trimTrailingEmpty(Program& p) {
  while (p.lineCount > 0 && std::as_const(p.lines)[p.lineCount].empty()) --p.lineCount;
}

std::u32string mid(Program& p, const std::u32string& s, int start, int length) {
  if (start < 1 || length < -1) {
    p.con.raise(5);
    return {};
  }
  if (static_cast<size_t>(start) > s.size()) return {};
  if (length < 0) return s.substr(static_cast<size_t>(start - 1));
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

std::u32string left(Program& p, const std::u32string& s, int length) {
  if (length < 0) {
    p.con.raise(5);
    return {};
  }
  return s.substr(0, std::min(s.size(), static_cast<size_t>(length)));
}

}  // namespace qp
