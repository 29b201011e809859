// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

ErrorAction errorTrap(Program& p, int number) {
  (void)p;
  (void)number;
  return ErrorAction::Continue;
}

}  // namespace qp
