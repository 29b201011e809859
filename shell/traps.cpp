// The function keys F1 to F8: what each does wherever its trap is armed (the
// main menu, the editor and the screens they hand over to), and the
// hand-overs through which the subsystems reach the screens above them.
#include <functional>

#include "editor/Editor.h"
#include "files/Files.h"
#include "print/Print.h"
#include "shell/Shell.h"

namespace qp {

namespace {

struct FunctionKey {
  int n;             // F1 .. F8
  const char* what;  // what the key does
  void (*handler)(Program&);
};

constexpr FunctionKey kFunctionKeys[] = {
    {1, "program help", programHelp},
    {2, "save the file", saveFile},
    {3, "give the file a new name", renameFile},
    {4, "set the margins again", resetMargins},
    {5, "the printer menu", printerMenu},
    {6, "centre the line", centreLine},
    {7, "the MISC MENU", miscMenu},
    {8, "erase the line", eraseLine},
};

}  // namespace

void connectShell(Program& p) {
  p.handOvers.miscMenu = miscMenu;
  p.handOvers.quitConfirm = quitConfirm;
  p.handOvers.envelope = printEnvelope;
  for (const FunctionKey& key : kFunctionKeys) {
    auto* handler = key.handler;
    p.con.setTrapHandler(key.n, [&p, handler] { handler(p); });
  }
}

}  // namespace qp
