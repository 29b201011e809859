// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void deleteLeft(Program& p) {
  notBuilt(p, "deleteLeft");
}

void deleteRight(Program& p) {
  notBuilt(p, "deleteRight");
}

}  // namespace qp
