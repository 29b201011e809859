// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void loadFile(Program& p) {
  notBuilt(p, "loadFile");
}

}  // namespace qp
