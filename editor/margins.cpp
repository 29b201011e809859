// The margins: the dialog that asks for both when writing starts, the F4
// reset that asks for a new left margin and fits the right one to the text,
// and Alt+M / Alt+N that move the right margin one column.
#include <algorithm>

#include "editor/Editor.h"

namespace qp {

namespace {

void drawBox(Program& p) {
  Console& con = p.con;
  const std::u32string across(66, U'─');
  con.locate(7, 7);
  con.write(U"┌" + across + U"┐");
  for (int row = 8; row <= 14; ++row) {
    con.locate(row, 7);
    con.write("│");
    con.locate(row, 74);
    con.write("│");
  }
  con.locate(15, 7);
  con.write(U"└" + across + U"┘");
}

// Row 1 again with the new right margin; the cursor goes back where it was.
void redrawRulerRow(Program& p) {
  Console& con = p.con;
  con.resetViewport();
  con.locate(1, 1, false);
  con.write(p.blankLine);
  drawRuler(p);
  con.setViewport(EditTop, EditBottom);
  con.locate(std::clamp(p.cursorRow, EditTop, EditBottom), std::clamp(p.cursorCol, 1, 80));
}

}  // namespace

void askMargins(Program& p) {
  Console& con = p.con;
  p.keyIn.clear();
  con.resetViewport();
  con.clear();
  con.setColour(colour::Text);
  con.locate(6, 13, false);
  con.write("SET THE MARGINS  (Can be changed with F4 while editing)", Ending::LineEnd);
  con.setColour(colour::Box);
  drawBox(p);

  con.setColour(colour::Notice);
  con.locate(9, 11, true);
  con.write("If you just press <ENTER> twice, margins set to 11 and 70. ", Ending::LineEnd);
  con.setColour(colour::Heading);
  con.locate(10, 9);
  int L = con.readEntryInt("Select and Enter a value for the LEFT margin, from 3 to 22: ");
  if (L < 3) L = 11;
  if (L > 22) L = 22;
  p.leftMargin = L;
  con.setColour(colour::Notice);
  con.locate(11, 31, false);
  con.write("The LEFT margin is");
  con.writeNumber(L, Ending::LineEnd);

  con.setColour(colour::Heading);
  con.locate(12, 9);
  con.write("Select and Enter a value for the RIGHT margin, from");
  con.writeNumber(L + 34);
  con.write("to 77: ");
  int R = con.readEntryInt("");
  if (R < L + 34) R = 70;
  if (R > 77) R = 77;
  p.rightMargin = R;
  con.locate(13, 31, false);
  con.setColour(colour::Notice);
  con.write("The RIGHT margin is");
  con.writeNumber(R, Ending::LineEnd);

  con.locate(std::nullopt, std::nullopt, false);
  {
    Console::PasteReader pastes(con);  // the editor comes next: a paste that ends the wait is its first key
    con.wait(1);
  }
  con.setViewport(1, 25);
  con.clear();
  drawRuler(p);
  drawKeyLegend(p);
  con.locate(25, std::nullopt, true);
  con.setViewport(EditTop, EditBottom);
}

void resetMargins(Program& p) {
  Console& con = p.con;
  const int row = std::clamp(p.cursorRow, EditTop, EditBottom);
  p.pendingRow = row;
  const int oldL = p.leftMargin;
  // The longest line as the text stands now: typing over text runs short key
  // cycles that do not count it again.
  refreshAllLines(p);

  con.setViewport(1, 1);
  con.clear();
  con.setColour(colour::Heading);
  con.locate(1, 1, false);
  con.write(p.blankLine);
  con.locate(1, 1, true);
  con.write("    L now is");
  con.writeNumber(oldL);
  con.write("> Enter a value for the LEFT margin, from 3 to 22: ");
  int L = con.readEntryInt("");
  if (L > 22) L = 22;
  if (L + p.longestLine - 1 > 77) L = 78 - p.longestLine;
  if (L < 3) L = 3;
  int R = L + p.longestLine - 1;
  if (R < L + 34) R = L + 34;
  p.leftMargin = L;
  p.rightMargin = R;
  // Every line's end moves with L; keep the cached ends true to the text.
  for (int i = 1; i <= p.lineCount; ++i) refreshLine(p, i);
  // Moved before the redraw: a right margin beyond the screen makes the
  // ruler fail there, and the error trap's repair re-enters the editor.
  p.bookmarkCol = std::max(p.bookmarkCol + (L - oldL), L);

  con.setColour(colour::Text);
  con.setViewport(EditTop, EditBottom);
  redrawScreen(p);

  con.locate(row, L, true);
  settlePosition(p, row, L);
}

void widenRightMargin(Program& p) {
  if (p.rightMargin < 77) ++p.rightMargin;
  redrawRulerRow(p);
}

void narrowRightMargin(Program& p) {
  refreshAllLines(p);
  if (p.leftMargin + p.longestLine - 1 < p.rightMargin) --p.rightMargin;
  if (p.rightMargin < p.leftMargin + 34) p.rightMargin = p.leftMargin + 34;
  redrawRulerRow(p);
}

}  // namespace qp
