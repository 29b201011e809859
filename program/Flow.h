#pragma once
// Leaving the normal path: a restart at the main menu, re-entry into the
// screen the activity code names, the end of the program, a trap handler's
// return; and the hand-overs to the screens that stand above the subsystems.
// Each throws a Transfer that the shell's top-level loop carries out.
#include <functional>
#include <utility>

#include "console/Transfer.h"
#include "program/Program.h"

namespace qp {

[[noreturn]] inline void restartAtMainMenu(Program&) { throw Transfer{Transfer::MainMenu}; }

[[noreturn]] inline void reenter(Program&) { throw Transfer{Transfer::Reenter}; }

[[noreturn]] inline void endProgram(Program&) { throw Transfer{Transfer::End}; }

// A handler's return: back to the latest pending point. With none pending,
// `orphan` runs instead, from the top level.
[[noreturn]] inline void returnToPending(Program& p, std::function<void()> orphan) {
  if (p.con.pendingReturns() > 0) throw Transfer{Transfer::Return};
  throw Transfer{Transfer::Goto, std::move(orphan)};
}

// The MISC MENU, the quit confirmation and the envelope screen. Before the
// shell has connected them there is nothing to hand over to: the activity's
// own screen is entered afresh from the top level instead.
inline void toMiscMenu(Program& p) {
  if (!p.handOvers.miscMenu) reenter(p);
  p.handOvers.miscMenu(p);
}

inline void toQuitConfirm(Program& p) {
  if (!p.handOvers.quitConfirm) reenter(p);
  p.handOvers.quitConfirm(p);
}

inline void toEnvelope(Program& p) {
  if (!p.handOvers.envelope) reenter(p);
  p.handOvers.envelope(p);
}

}  // namespace qp
