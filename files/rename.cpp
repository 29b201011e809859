// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void renameFile(Program& p) {
  notBuilt(p, "renameFile");
}

}  // namespace qp
