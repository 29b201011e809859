// The quit confirmation and the MISC MENU's restart.
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"
#include "shell/Shell.h"

namespace qp {

void quitConfirm(Program& p) {
  Console& con = p.con;
  // Any key but 1 or 2, or an empty poll, clears and draws the question again.
  for (;;) {
    con.clear();
    p.keyIn.clear();
    con.setColour(colour::Heading);
    con.locate(12, 1);
    con.write("                    SELECT:    1) QUIT Quilpen.                                 ",
              Ending::LineEnd);
    con.locate(13, 1);
    con.write("                               2) CONTINUE Quilpen.                             ",
              Ending::Zone);
    con.write("", Ending::LineEnd);
    con.wait(0);
    p.keyIn = con.pollKey();
    if (p.keyIn == U"1" || p.keyIn == U"2") break;
  }
  if (p.keyIn == U"1") {
    con.setColour(colour::Text);
    con.clear();
    // Only choice 1 closes the document; choice 2 goes to the MISC MENU with it untouched.
    documentClosing(p);
    con.end();
  }
  miscMenu(p);
}

void restartReset(Program& p) {
  Console& con = p.con;
  documentClosing(p);
  emptyDocument(p);
  p.fileName.clear();
  con.resetViewport();
  con.clear();
  // Must precede the locate below, which reads the row and margin set here: row 2, column 3.
  resetPosition(p);
  dropBookmark(p);
  con.locate(p.cursorRow, p.leftMargin, false);
  // Throws, so control never returns to the caller; mainMenu then closes and empties the document
  // once more.
  restartAtMainMenu(p);
}

}  // namespace qp
