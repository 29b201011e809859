// The WRITE and PRINT AN ENVELOPE flows, and re-entry by activity code.
#include "shell/Procedures.h"

namespace qp {

void writeFlow(Program& p) {
  p.keyIn.clear();
  namePrompt(p);
  askMargins(p);
  p.con.locate(p.cursorRow, p.leftMargin, true);
  editorEntry(p);
  // The editor gave control back (only from a line beyond the last one).
  endProgram(p);
}

void envelopeFlow(Program& p) {
  printEnvelope(p);
  if (p.currentLine >= 1) miscMenu(p);
  else restartAtMainMenu(p);
}

void reenterScreen(Program& p) {
  switch (p.activity) {
    case ActMainMenu: mainMenu(p); break;
    case ActPrinterMenu: printerMenu(p); break;
    case ActEditSetup:
    case ActEditor: editSetup(p); break;
    case ActNamePrompt: writeFlow(p); break;
    case ActEnvelope: envelopeFlow(p); break;
    case ActSaveQuit: quitConfirm(p); break;
    default: miscMenu(p); break;  // 0, -231, and a code no screen writes
  }
}

}  // namespace qp
