// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void editorEntry(Program& p) {
  notBuilt(p, "editorEntry");
}

}  // namespace qp
