// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void typeCharacter(Program& p, unsigned char k) {
  (void)k;
  notBuilt(p, "typeCharacter");
}

void toggleInsert(Program& p) {
  notBuilt(p, "toggleInsert");
}

void typeTab(Program& p) {
  notBuilt(p, "typeTab");
}

void showLineLimit(Program& p) {
  notBuilt(p, "showLineLimit");
}

}  // namespace qp
