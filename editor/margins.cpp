// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void askMargins(Program& p) {
  notBuilt(p, "askMargins");
}

void resetMargins(Program& p) {
  notBuilt(p, "resetMargins");
}

void widenRightMargin(Program& p) {
  notBuilt(p, "widenRightMargin");
}

void narrowRightMargin(Program& p) {
  notBuilt(p, "narrowRightMargin");
}

}  // namespace qp
