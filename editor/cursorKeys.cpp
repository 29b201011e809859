// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void cursorLeft(Program& p) {
  notBuilt(p, "cursorLeft");
}

void cursorRight(Program& p) {
  notBuilt(p, "cursorRight");
}

void cursorHome(Program& p) {
  notBuilt(p, "cursorHome");
}

void cursorEnd(Program& p) {
  notBuilt(p, "cursorEnd");
}

void cursorUp(Program& p) {
  notBuilt(p, "cursorUp");
}

void cursorDown(Program& p) {
  notBuilt(p, "cursorDown");
}

}  // namespace qp
