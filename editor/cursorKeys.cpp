// The six cursor keys: Left, Right, Home, End, Up and Down. Each works on the
// position the key cycle has just read back from the screen cursor and ends by
// leaving the cursor where editing goes on; the next cycle reads it again.

#include "editor/Editor.h"

namespace qp {

void cursorLeft(Program& p) {
  Console& con = p.con;
  p.cursorCol = con.cursorColumn();
  if (p.cursorCol > p.leftMargin) {
    con.locate(std::nullopt, p.cursorCol - 1);
    return;
  }
  // The view never scrolls back from the top row.
  if (p.cursorRow == EditTop) return;
  // To the end of the text above, as last known for that line.
  con.locate(p.cursorRow - 1, p.lineEnd.at(p.currentLine - 1), true);
}

void cursorRight(Program& p) {
  Console& con = p.con;
  p.cursorCol = con.cursorColumn();
  if (p.cursorCol <= p.rightMargin) {
    con.locate(std::nullopt, p.cursorCol + 1);  // may reach R + 1: no wrap here
    return;
  }
  // From the bottom row this lands on row 25, which the next cycle reads as
  // row 24: the cursor comes to column L of row 24 and nothing scrolls.
  con.locate(p.cursorRow + 1, p.leftMargin, true);
}

void cursorHome(Program& p) {
  p.con.locate(std::nullopt, p.leftMargin);
  p.cursorCol = p.leftMargin;
  if (p.lineLength.at(p.currentLine) == 0) p.lines.edit(p.currentLine).clear();  // a line of blanks empties
}

void cursorEnd(Program& p) {
  refreshLine(p, p.currentLine);
  // A line longer than the margins allow puts the cursor beyond R + 1; the
  // next cycle wraps it.
  p.con.locate(std::nullopt, p.lineEnd.at(p.currentLine));
  p.cursorCol = p.lineEnd.at(p.currentLine);
}

void cursorDown(Program& p) {
  Console& con = p.con;
  // Refused at the line limit, and at the last line slot, which only a jump
  // to a bookmark beyond the limit brings into view: no row may show a line
  // past it.
  if (p.currentLine == MaxLines || p.currentLine >= LineSlots) {
    showLineLimit(p);
    return;
  }
  if (p.insertMode) toggleInsert(p);
  if (p.cursorRow < EditBottom) {
    con.locate(p.cursorRow + 1);
  } else {
    // The bottom row scrolls on even below the text: the cycles that follow
    // extend the document to the cursor, and the next Down drops it again.
    ++p.topLine;
    redrawScreen(p);
    con.locate(EditBottom, p.cursorCol);
  }
  trimTrailingEmpty(p);
}

void cursorUp(Program& p) {
  Console& con = p.con;
  if (p.insertMode) toggleInsert(p);
  if (p.currentLine == 1) return;
  // One empty line left behind by moving down is dropped per press.
  if (p.lines.at(p.lineCount).empty()) {
    --p.lineCount;
    --p.currentLine;
  }
  if (p.cursorRow > EditTop) {
    con.locate(p.cursorRow - 1);
  } else if (p.currentLine > 1) {
    --p.topLine;
    redrawScreen(p);
    con.locate(EditTop, p.cursorCol, true);
  }
}

}  // namespace qp
