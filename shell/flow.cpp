// Leaving the normal path: restarts, re-entry, the end and handler returns,
// and the top-level loop that carries them out.
#include "shell/Procedures.h"

namespace qp {

void restartAtMainMenu(Program&) { throw Transfer{Transfer::MainMenu}; }

void reenter(Program&) { throw Transfer{Transfer::Reenter}; }

void endProgram(Program&) { throw Transfer{Transfer::End}; }

void returnToPending(Program& p, std::function<void()> orphan) {
  if (p.con.pendingReturns() > 0) throw Transfer{Transfer::Return};
  throw Transfer{Transfer::Goto, std::move(orphan)};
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
