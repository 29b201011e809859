// Word wrap: the last word of a line typed past the right margin goes to a
// new line below; a character inserted into a full line pushes words down
// through the following lines; Del at a line's end pulls the next line up
// and breaks it again (the reflow both share).
#include <algorithm>

#include "editor/Editor.h"
#include "editor/lineBreak.h"

namespace qp {

void wrapLine(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin;
  const int c = p.currentLine, row = p.cursorRow;
  if (p.currentLine >= MaxLines || p.lineCount >= MaxLines) {
    showLineLimit(p);
    return;
  }

  Wrapped w = wrapText(p.lines.at(c).str(), L, R);
  const std::u32string& head = w.head;
  const std::u32string& tail = w.tail;

  int newRow = row;
  if (c >= p.lineCount) {
    p.lines.set(c, head);
    p.lines.set(c + 1, tail);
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
    p.lines.set(c, head);
    p.lines.set(c + 1, tail);
    ++p.lineCount;
    con.clear();
    for (int r = EditTop, i = std::max(p.topLine, 1); r <= EditBottom && i <= LineSlots; ++r, ++i)
      drawTextRow(p, r, p.lines.at(i));
    if (row < EditBottom) {
      newRow = row + 1;
    } else {
      con.locate(EditBottom);
      con.write("", Ending::LineEnd);
    }
  }
  // The tail on its row, the cursor just after it.
  drawTextRow(p, newRow, tail);
  con.locate(newRow, std::min(screenCol(p, w.cursorPos), 80), true);
  refreshLine(p, c);
  refreshLine(p, c + 1);

  // The tail's line shows on the cursor's row. The key cycle goes on to read
  // the next key with this position, so it must describe the new cursor.
  p.currentLine = c + 1;
  p.cursorRow = newRow;
  p.topLine = p.currentLine - p.cursorRow + 2;
  p.cursorCol = con.cursorColumn();
  p.textCol = std::max(1, textPos(p, p.cursorCol));
}

void insertIntoFullLine(Program& p, char32_t k) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin, width = R - L + 1;
  const int c = p.currentLine;
  if (p.lineCount >= MaxLines) {
    showLineLimit(p);
    return;
  }
  const int row = p.cursorRow, col = p.cursorCol, pos = std::max(1, textPos(p, col));

  PushedDown pushed = pushIntoFullLine(p.lines.at(c).str(), p.lines.at(c + 1).str(), pos, k, L, R);
  p.lines.set(c + 1, pushed.below);
  p.lines.set(c, pushed.line);
  refreshLine(p, c);
  refreshLine(p, c + 1);
  if (p.lineLength.at(c + 1) > 0 && c + 1 > p.lineCount) p.lineCount = c + 1;

  if (row == EditBottom) {
    con.locate(EditBottom);
    con.write("", Ending::LineEnd);
    ++p.topLine;
  }
  if (p.lineLength.at(c) > width) {
    con.locate(c - p.topLine + 2, L);
    reflowLines(p);
  }
  // A long cascade can scroll line c off the top: bring it back into view.
  if (c - p.topLine + 2 < EditTop) p.topLine = c;
  redrawScreen(p);
  con.locate(c - p.topLine + 2, std::min(col + 1, 80), true);
  refreshAllLines(p);
}

// The document is whole again before the first row is drawn, so whatever
// runs between two steps of the drawing (a function key's handler) finds
// every word in its line.
void reflowLines(Program& p) {
  Console& con = p.con;
  const int L = p.leftMargin, R = p.rightMargin;
  int row = std::clamp(con.cursorRow(), EditTop, EditBottom);
  const Reflowed flow = reflowText(p.lines, lineOnRow(p, row), L, R, MaxLines, LineSlots);
  for (const ReflowStep& step : flow.steps) {
    refreshLine(p, step.line);
    setLineLength(p, step.line + 1, step.nextLength);
    if (step.nextLength > 0 && step.line + 1 > p.lineCount) p.lineCount = step.line + 1;
  }

  // The rows, pass by pass.
  for (const ReflowStep& step : flow.steps) {
    if (row < EditBottom) {
      blankRow(p, row);
      drawTextRow(p, row, p.lines.at(step.line));
      ++row;
      blankRow(p, row);
      drawTextRow(p, row, step.nextShown);
      con.locate(row, static_cast<int>(std::min<size_t>(static_cast<size_t>(L) + step.nextSize, 80)), true);
    } else {
      blankRow(p, EditBottom);
      drawTextRow(p, EditBottom, p.lines.at(step.line));
      con.write("", Ending::LineEnd);
      ++p.topLine;
      redrawScreen(p);
      con.locate(EditBottom, std::min(R + 1, 80), true);
    }
  }
  if (flow.atLimit) showLineLimit(p);
  refreshAllLines(p);
}

}  // namespace qp
