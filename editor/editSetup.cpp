// The edit set-up: draws the document on the text rows and starts the editor.

#include "editor/Editor.h"
#include "program/Flow.h"

namespace qp {

namespace {

// Draws the rows from topLine down and hands over to the editor.
void drawAndEdit(Program& p) {
  Console& con = p.con;
  p.activity = ActEditSetup;
  // Row 24 must show a slot of the line table; a view pushed further down
  // (bookmarks chained past the last line) starts as low as the table allows.
  if (p.topLine > LineSlots - 22) p.topLine = LineSlots - 22;
  con.locate(std::nullopt, p.leftMargin, true);
  p.cursorRow = EditTop;
  p.currentLine = std::max(p.topLine, 1);
  refreshLine(p, p.currentLine, p.rightMargin + 1);
  for (p.cursorRow = 2; p.cursorRow <= 24; ++p.cursorRow) {
    if (p.currentLine == p.lineCount + 1) break;
    if (p.currentLine < 1) p.currentLine = 1;
    con.locate(p.cursorRow, p.leftMargin, true);
    // A line too long for its row is shown as far as the row goes, so it
    // never spills onto the next row or scrolls the text area.
    drawTextRow(p, p.cursorRow, p.lines.at(p.currentLine));
    refreshLine(p, p.currentLine);
    ++p.currentLine;
  }
  p.cursorRow = std::clamp(p.cursorRow, 2, 24);
  p.currentLine = lineOnRow(p, p.cursorRow);
  refreshLine(p, p.currentLine);
  editorEntry(p);
  toMiscMenu(p);
}
}  // namespace

void editSetup(Program& p) {
  Console& con = p.con;
  con.clear();
  con.setColour(colour::Text);
  if (p.fileName.empty()) {
    con.locate(12, 1);
    con.write("                           There is no file to edit now.                      ");
    con.wait(3);
    con.locate(12, 1);
    con.write(p.blankLine);
    // With no handler to return to, keep the user's text in front of them:
    // draw it and edit on, as for a named document.
    returnToPending(p, [&p] {
      p.con.clear();
      drawAndEdit(p);
    });
  }
  drawAndEdit(p);
}

}  // namespace qp
