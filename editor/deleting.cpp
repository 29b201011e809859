// Backspace and Del: erasing characters, cutting a line back, removing empty
// lines, and joining lines to re-break a paragraph.
#include <algorithm>

#include "editor/Editor.h"

namespace qp {

namespace {

void rewriteRow(Program& p, int row, const Line& text) {
  blankRow(p, row);
  drawTextRow(p, row, text);
}

}  // namespace

void deleteLeft(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin;
  const int c = p.currentLine, row = p.cursorRow, col = p.cursorCol;
  const Line& text = p.lines.at(c);  // each branch that changes it asks for it

  // At the left margin below the top row: to the end of the line above.
  if (col == L && row > EditTop) {
    con.locate(row - 1, std::clamp(p.lineEnd.at(c - 1), 1, 80));
    return;
  }
  refreshLine(p, c);
  // Inside the text: the character left of the cursor goes.
  if (col > L && col < p.lineEnd.at(c)) {
    Line& line = p.lines.edit(c);
    const int q = col - L;
    line.erase(static_cast<size_t>(q - 1), 1);
    line.append(1, ' ');
    drawTextRow(p, row, line);
    con.locate(row, col - 1);
    refreshLine(p, c);
    return;
  }
  // At the left margin of the top row: leading blanks go, an indent of
  // four or more stays.
  if (col == L) {
    if (!indented(text)) {
      Line& line = p.lines.edit(c);
      size_t b = 0;
      while (b < line.size() && line[b] == ' ') ++b;
      line.erase(0, b);
      rewriteRow(p, row, line);
      con.locate(row, L);
    }
    refreshLine(p, c);
  }
  // At or past the end of the text: the line is cut back.
  if (p.lineLength.at(c) >= 1 && col >= p.lineEnd.at(c)) {
    if (p.insertMode) toggleInsert(p);
    Line& line = p.lines.edit(c);
    line.erase(static_cast<size_t>(col - L - 1));
    rewriteRow(p, row, line);
    con.locate(row, std::min(screenCol(p, static_cast<int>(line.size()) + 1), 80));
    refreshLine(p, c);
    if (p.lineCount < c) p.lineCount = c;
    return;
  }
  // An empty line below the top row is removed.
  if (p.lineLength.at(c) == 0 && row > EditTop) {
    for (int r = row; r <= EditBottom; ++r) blankRow(p, r);
    closeLine(p, c);
    for (int r = row, i = c; r <= EditBottom && i <= LineSlots; ++r, ++i) {
      drawTextRow(p, r, p.lines.at(i));
      refreshLine(p, i);
    }
    p.lineCount = std::max(1, p.lineCount - 1);
    con.locate(row - 1, std::clamp(p.lineEnd.at(c - 1), 1, 80));
    return;
  }
  // On the top row: the view moves back one line.
  if (row == EditTop && c > 1) {
    --p.topLine;
    if (p.lines.at(p.lineCount).empty()) --p.lineCount;
    redrawScreen(p);
    con.locate(EditTop, L, true);
  }
  // Row 2 of line 1: nothing more.
}

void deleteRight(Program& p) {
  Console& con = p.con;
  const int c = p.currentLine, row = p.cursorRow, col = p.cursorCol;

  if (p.lineLength.at(c) == 0) {
    p.lines.edit(c).clear();
    eraseLine(p);
    return;
  }
  if (col >= p.lineEnd.at(c)) {
    reflowLines(p);
    return;
  }
  const int pos = std::max(1, textPos(p, col));
  const int length = p.lineLength.at(c);
  Line& line = p.lines.edit(c);
  line.erase(static_cast<size_t>(pos - 1), 1);
  line.append(1, ' ');
  writeClipped(p, row, col, mid(p, line.str(), pos));
  line.erase(static_cast<size_t>(length - 1));
  setLineLength(p, c, length - 1);
  con.locate(row, col);
}

}  // namespace qp
