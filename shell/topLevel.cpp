// The top-level loop that carries out every transfer, and re-entry into the
// screen the activity code names.
#include "editor/Editor.h"
#include "print/Print.h"
#include "shell/Shell.h"

namespace qp {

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

int runProgram(Program& p, std::function<void()> first) {
  if (!first) first = [&p] { startUp(p); };
  Transfer next{Transfer::Goto, std::move(first)};
  for (;;) {
    try {
      switch (next.kind) {
        case Transfer::End: return 0;
        case Transfer::MainMenu: mainMenu(p); break;
        case Transfer::Reenter: reenterScreen(p); break;
        case Transfer::Return:  // no handler was pending: show the active screen again
          reenterScreen(p);
          break;
        case Transfer::Goto: {
          auto then = std::move(next.then);
          if (then) then();
          else reenterScreen(p);
          break;
        }
      }
      // A screen that gave control back with nothing to go on to: show the
      // screen its activity code names.
      next = Transfer{Transfer::Reenter};
    } catch (Transfer& t) {
      // Channel 1 is never left open across a transfer; an unfinished save
      // is dropped, leaving the file on disk as it was.
      if (p.con.channelOpen()) p.con.abortChannel();
      next = std::move(t);
    }
  }
}

}  // namespace qp
