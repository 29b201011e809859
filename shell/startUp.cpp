// Bringing the program up.
#include "console/Cp437.h"
#include "shell/Procedures.h"

namespace qp {

void initialise(Program& p) {
  Console& con = p.con;
  con.textMode();
  con.setColour(7, 1);
  con.clear();
  p.escChar = "\x1b";
  p.crChar = "\r";
  p.formFeed = "\f";
  p.lines.fill(std::string());
  p.lineLength.fill(0);
  p.lineEnd.fill(0);
  p.leftMargin = 3;
  p.rightMargin = 77;
  p.currentLine = 1;
  p.lineCount = 1;
  p.cursorRow = 2;
  p.cursorCol = p.leftMargin;
  p.topLine = 1;
  con.clear();
  con.setErrorHandler([&p](int number) { return errorTrap(p, number); });
  p.rulerLine = "----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+-----";
  p.keyLine = cp437("═════F1 HELP═══F2 SAVE═══F4 MARGIN═══F5 PRINT═══F6 CENTER═══F7 MISC MENU════");
  p.blankLine = std::string(80, ' ');
}

void startUp(Program& p) {
  initialise(p);
  mainMenu(p);
}

}  // namespace qp
