// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void namePrompt(Program& p) {
  notBuilt(p, "namePrompt");
}

}  // namespace qp
