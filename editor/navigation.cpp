// Not built yet: placeholders so the program links and runs end to end.
#include "shell/Procedures.h"

namespace qp {

void pageDown(Program& p) {
  notBuilt(p, "pageDown");
}

bool pageUp(Program& p) {
  notBuilt(p, "pageUp");
  return false;
}

void firstScreen(Program& p) {
  notBuilt(p, "firstScreen");
}

void lastScreen(Program& p) {
  notBuilt(p, "lastScreen");
}

void wordLeft(Program& p) {
  notBuilt(p, "wordLeft");
}

void wordRight(Program& p) {
  notBuilt(p, "wordRight");
}

void topTextRow(Program& p) {
  notBuilt(p, "topTextRow");
}

void lastLineRow(Program& p) {
  notBuilt(p, "lastLineRow");
}

void setBookmark(Program& p) {
  notBuilt(p, "setBookmark");
}

void findBookmark(Program& p) {
  notBuilt(p, "findBookmark");
}

}  // namespace qp
