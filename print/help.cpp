// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void programHelp(Program& p) {
  notBuilt(p, "programHelp");
}

void printGuide(Program& p) {
  notBuilt(p, "printGuide");
}

}  // namespace qp
