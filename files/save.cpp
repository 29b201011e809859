// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void saveFile(Program& p) {
  notBuilt(p, "saveFile");
}

}  // namespace qp
