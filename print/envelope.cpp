// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void printEnvelope(Program& p) {
  notBuilt(p, "printEnvelope");
}

}  // namespace qp
