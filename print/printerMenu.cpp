// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void printerMenu(Program& p) {
  notBuilt(p, "printerMenu");
}

}  // namespace qp
