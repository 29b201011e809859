// The WRITE and PRINT AN ENVELOPE flows of the main menu (and of the MISC
// MENU's choice 7).
#include "editor/Editor.h"
#include "files/Files.h"
#include "print/Print.h"
#include "program/Flow.h"
#include "shell/Shell.h"

namespace qp {

void writeFlow(Program& p) {
  p.keyIn.clear();
  namePrompt(p);
  askMargins(p);
  p.con.locate(p.cursorRow, p.leftMargin, true);
  editorEntry(p);
  // The editor gave control back (only from a line beyond the last one).
  documentClosing(p);
  endProgram(p);
}

void envelopeFlow(Program& p) {
  printEnvelope(p);
  if (p.currentLine >= 1) miscMenu(p);
  else restartAtMainMenu(p);
}

}  // namespace qp
