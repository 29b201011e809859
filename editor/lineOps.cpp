// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void splitLine(Program& p) {
  notBuilt(p, "splitLine");
}

void eraseLine(Program& p) {
  notBuilt(p, "eraseLine");
}

void restoreErasedLine(Program& p) {
  notBuilt(p, "restoreErasedLine");
}

void copyLine(Program& p) {
  notBuilt(p, "copyLine");
}

void putCopiedLine(Program& p) {
  notBuilt(p, "putCopiedLine");
}

int centreColumn(Program& p) {
  notBuilt(p, "centreColumn");
  return p.leftMargin;
}

void centreLine(Program& p) {
  notBuilt(p, "centreLine");
}

void changeCase(Program& p) {
  notBuilt(p, "changeCase");
}

}  // namespace qp
