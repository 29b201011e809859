// The document's own operations: keeping lineLength, lineEnd and lineCount
// true to the text, emptying it, whether it holds text and its digest, the
// position read back from the screen cursor, and the text slices every
// editing operation uses.
#include <algorithm>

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

void refreshLine(Program& p, int i) { setLineLength(p, i, rtrimLength(p.lines.at(i))); }

void emptyDocument(Program& p, Lengths lengths) {
  // Read first, so that a slot already as wanted is not written.
  for (int i = 1; i <= LineSlots; ++i)
    if (!p.lines.at(i).empty()) p.lines.edit(i).clear();
  if (lengths == Lengths::Kept) return;
  for (int i = 1; i <= LineSlots; ++i) {
    if (p.lineLength.at(i) != 0) p.lineLength.set(i, 0);
    if (p.lineEnd.at(i) != p.leftMargin) p.lineEnd.set(i, p.leftMargin);
  }
}

bool holdsText(const Program& p) {
  for (int i = 1, n = std::clamp(p.lineCount, 0, LineSlots); i <= n; ++i)
    if (!p.lines.at(i).empty()) return true;
  return false;
}

namespace {
constexpr unsigned long long DigestStart = 14695981039346656037ull;
constexpr unsigned long long mixed(unsigned long long h, unsigned long long v) {
  return (h ^ v) * 1099511628211ull;
}

// One line's hash: eight characters below U+0100 at a time, as one word,
// so that a line kept in bytes and the same text in wide characters hash
// alike.
unsigned long long lineHash(const Line& line) {
  unsigned long long h = DigestStart;
  auto mix = [&h](unsigned long long v) { h = mixed(h, v); };
  line.visit([&mix](auto chars) {
    size_t k = 0;
    for (; k + 8 <= chars.size(); k += 8) {
      unsigned long long word = 0;
      bool bytes = true;
      for (size_t j = 0; j < 8; ++j) {
        bytes = bytes && chars[k + j] <= 0xFF;
        word |= static_cast<unsigned long long>(chars[k + j] & 0xFF) << (8 * j);
      }
      if (bytes) {
        mix(word);
      } else {
        for (size_t j = 0; j < 8; ++j) mix(chars[k + j]);
      }
    }
    for (; k < chars.size(); ++k) mix(chars[k]);
  });
  mix(line.size());  // the length: a word and the same characters one by one differ
  return h;
}
}  // namespace

// The lines up to the last one that is not empty: lines below it come and
// go with the cursor and are nothing to keep. Each line's hash is the one
// the line table keeps while the line is unchanged, so that a look costs
// the lines changed since the last.
unsigned long long documentDigest(Program& p) {
  int count = p.lineCount < 0 ? 0 : (p.lineCount > LineSlots ? LineSlots : p.lineCount);
  while (count > 0 && p.lines.at(count).empty()) --count;
  unsigned long long h = DigestStart;
  for (int i = 1; i <= count; ++i) h = mixed(h, p.lines.hashed(i, lineHash));
  return mixed(h, static_cast<unsigned long long>(count));
}

unsigned long long emptyDocumentDigest() { return mixed(DigestStart, 0); }

void refreshAllLines(Program& p) {
  p.longestLine = 0;
  // A length written only where it changed (the undo history looks only
  // at slots written).
  for (int i = 1; i <= p.lineCount; ++i) {
    const int n = rtrimLength(p.lines.at(i));
    if (p.lineLength.at(i) != n) p.lineLength.set(i, n);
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
  while (p.lineCount > 0 && p.lines.at(p.lineCount).empty()) --p.lineCount;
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
