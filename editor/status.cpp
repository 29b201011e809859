// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void showLineInfo(Program& p) {
  notBuilt(p, "showLineInfo");
}

void showClock(Program& p) {
  notBuilt(p, "showClock");
}

void shellOut(Program& p) {
  notBuilt(p, "shellOut");
}

}  // namespace qp
