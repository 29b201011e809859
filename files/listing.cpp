// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void listFiles(Program& p) {
  notBuilt(p, "listFiles");
}

}  // namespace qp
