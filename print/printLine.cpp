// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void printLine(Program& p) {
  notBuilt(p, "printLine");
}

}  // namespace qp
