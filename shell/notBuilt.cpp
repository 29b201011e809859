// A plain screen for the parts of the program that are not built yet.
#include "shell/Procedures.h"

namespace qp {

void notBuilt(Program& p, const char* what) {
  Console& con = p.con;
  con.resetViewport();
  con.setColour(7);
  con.clear();
  con.locate(12, 1, false);
  con.setColour(14);
  std::string text = std::string("  ") + what + " is not built yet.  Press any key.";
  con.write(text);
  con.setColour(7);
  con.wait(0);
  con.pollKey();
  restartAtMainMenu(p);
}

}  // namespace qp
