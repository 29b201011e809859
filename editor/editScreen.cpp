// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void drawRuler(Program& p) {
  notBuilt(p, "drawRuler");
}

void drawKeyLegend(Program& p) {
  notBuilt(p, "drawKeyLegend");
}

void redrawScreen(Program& p) {
  notBuilt(p, "redrawScreen");
}

void showNotice(Program& p, const std::string& text, int seconds) {
  (void)text;
  (void)seconds;
  notBuilt(p, "showNotice");
}

void showInsertCursor(Program& p) {
  notBuilt(p, "showInsertCursor");
}

}  // namespace qp
