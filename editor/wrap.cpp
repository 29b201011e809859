// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void wrapLine(Program& p) {
  notBuilt(p, "wrapLine");
}

void insertIntoFullLine(Program& p, unsigned char k) {
  (void)k;
  notBuilt(p, "insertIntoFullLine");
}

void reflowLines(Program& p) {
  notBuilt(p, "reflowLines");
}

}  // namespace qp
