// Word wrap: the last word of a line typed past the right margin goes to a
// new line below; a character inserted into a full line pushes words down
// through the following lines; Del at a line's end pulls the next line up
// and breaks it again (the reflow both share).
#include <algorithm>

#include "editor/Editor.h"

namespace qp {

namespace {

std::u32string withoutTrailing(const std::u32string& s) { return s.substr(0, static_cast<size_t>(rtrimLength(s))); }

std::u32string withoutLeading(const std::u32string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::u32string::npos ? std::u32string() : s.substr(b);
}

// The last blank at text positions `from` down to `to`, or 0.
int lastBlank(const std::u32string& s, int from, int to) {
  for (int pos = std::min(from, static_cast<int>(s.size())); pos >= std::max(to, 1); --pos)
    if (s[static_cast<size_t>(pos - 1)] == ' ') return pos;
  return 0;
}

// Writes a line's text on a row from column L and puts the cursor just after it.
void writeLineAndStay(Program& p, int row, const std::u32string& text) {
  drawTextRow(p, row, text);
  p.con.locate(row, std::min(p.leftMargin + static_cast<int>(text.size()), 80), true);
}

}  // namespace

void wrapLine(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin;
  const int c = p.currentLine, row = p.cursorRow;
  if (p.currentLine >= MaxLines || p.lineCount >= MaxLines) {
    showLineLimit(p);
    return;
  }

  const std::u32string line = p.lines[c];
  std::u32string head, tail;
  if (int br = lastBlank(line, R + 2, L)) {
    head = left(p, line, br - 1);
    tail = withoutLeading(mid(p, line, br + 1));
  } else {
    head = left(p, line, L - 1);
    tail = mid(p, line, L);
  }

  int newRow = row;
  if (c >= p.lineCount) {
    p.lines[c] = head;
    p.lines[c + 1] = tail;
    p.lineCount = c + 1;
    blankRow(p, row);
    drawTextRow(p, row, head);
    if (row < EditBottom) {
      newRow = row + 1;
    } else {
      con.write("", Ending::LineEnd);
    }
    con.locate(newRow, L, false);
  } else {
    openLinesBelow(p, c, 1);
    p.lines[c] = head;
    p.lines[c + 1] = tail;
    ++p.lineCount;
    con.clear();
    for (int r = EditTop, i = std::max(p.topLine, 1); r <= EditBottom && i <= LineSlots; ++r, ++i) drawTextRow(p, r, p.lines[i]);
    if (row < EditBottom) {
      newRow = row + 1;
    } else {
      con.locate(EditBottom);
      con.write("", Ending::LineEnd);
    }
  }
  writeLineAndStay(p, newRow, tail);
  refreshLine(p, c);
  refreshLine(p, c + 1);

  // The tail's line shows on the cursor's row. The key cycle goes on to read
  // the next key with this position, so it must describe the new cursor.
  p.currentLine = c + 1;
  p.cursorRow = newRow;
  p.topLine = p.currentLine - p.cursorRow + 2;
  p.cursorCol = con.cursorColumn();
  p.textCol = std::max(1, p.cursorCol - L + 1);
}

void insertIntoFullLine(Program& p, char32_t k) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin, width = R - L + 1;
  const int c = p.currentLine;
  if (p.lineCount >= MaxLines) {
    showLineLimit(p);
    return;
  }
  const int row = p.cursorRow, col = p.cursorCol, pos = std::max(1, col - L + 1);

  std::u32string joined = withoutTrailing(p.lines[c]) + U" " + withoutLeading(withoutTrailing(p.lines[c + 1]));
  int br = lastBlank(joined, width + 1, L);
  if (br == 0) br = L - 1;
  std::u32string rest = mid(p, joined, br + 1);
  p.lines[c + 1] = rtrimLength(rest) == 0 ? std::u32string() : rest;
  std::u32string kept = left(p, joined, br);
  p.lines[c] = left(p, kept, pos - 1) + k + U" " + mid(p, kept, pos);
  refreshLine(p, c);
  refreshLine(p, c + 1);
  if (p.lineLength[c + 1] > 0 && c + 1 > p.lineCount) p.lineCount = c + 1;

  if (row == EditBottom) {
    con.locate(EditBottom);
    con.write("", Ending::LineEnd);
    ++p.topLine;
  }
  if (p.lineLength[c] > width) {
    con.locate(c - p.topLine + 2, L);
    reflowLines(p);
  }
  // A long cascade can scroll line c off the top: bring it back into view.
  if (c - p.topLine + 2 < EditTop) p.topLine = c;
  redrawScreen(p);
  con.locate(c - p.topLine + 2, std::min(col + 1, 80), true);
  refreshAllLines(p);
}

void reflowLines(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin, width = R - L + 1;
  int row = std::clamp(con.cursorRow(), EditTop, EditBottom);
  bool atLimit = false;
  for (;;) {
    const int c = row + p.topLine - 2;
    // Line 392 cannot pass words on: there is no line 393 to take them.
    if (c >= MaxLines) {
      atLimit = true;
      break;
    }
    std::u32string line = withoutTrailing(p.lines[c]) + U" " + withoutTrailing(p.lines[c + 1]);
    std::u32string next;
    if (rtrimLength(line) > width) {
      int br = lastBlank(line, width + 1, L);
      if (br == 0) br = L - 1;
      next = mid(p, line, br + 1);
      line = left(p, line, br);
    }
    p.lines[c] = line;
    p.lines[c + 1] = next;
    refreshLine(p, c);
    refreshLine(p, c + 1);
    if (p.lineLength[c + 1] > 0 && c + 1 > p.lineCount) p.lineCount = c + 1;

    if (row < EditBottom) {
      blankRow(p, row);
      drawTextRow(p, row, line);
      ++row;
      blankRow(p, row);
      writeLineAndStay(p, row, next);
    } else {
      blankRow(p, EditBottom);
      drawTextRow(p, EditBottom, line);
      con.write("", Ending::LineEnd);
      ++p.topLine;
      redrawScreen(p);
      con.locate(EditBottom, std::min(R + 1, 80), true);
    }
    if (p.lineLength[c + 1] <= width) break;
  }
  if (atLimit) showLineLimit(p);
  refreshAllLines(p);
}

}  // namespace qp
