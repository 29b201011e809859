#pragma once
// Steps many end-to-end tests take through the real program: the main menu
// waited for, WRITE into the editor, and quitting from the editor.
#include <sys/wait.h>

#include <string>

#include "PtyTerminal.h"

namespace qp::e2e {

inline bool atMainMenu(PtyTerminal& t) {
  return t.waitFor(
      [&] { return t.row(2).find("MAIN MENU") != std::string::npos && t.bg(25, 80) == palette::Background; });
}

// WRITE from the main menu under `name`: the name, the margins dialog with
// Enter twice (11 and 70), then the editor.
inline bool write(PtyTerminal& t, const std::string& name) {
  t.send("1");
  if (!t.waitFor([&] { return t.shows("Name your file:"); })) return false;
  t.send(name + "\r");
  if (!t.waitFor([&] { return t.shows("LEFT margin"); })) return false;
  t.send("\r");
  if (!t.waitFor([&] { return t.shows("RIGHT margin, from"); })) return false;
  t.send("\r");
  return t.waitFor([&] { return t.shows("F1 HELP") && t.row(1).find('L') != std::string::npos; });
}

// F7, 6 and 1 from the editor: the program ends, with status 0.
inline bool quit(PtyTerminal& t) {
  t.send(kF7);
  if (!t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); })) return false;
  t.send("6");
  if (!t.waitFor([&] { return t.shows("1) QUIT Quilpen."); })) return false;
  t.send("1");
  int status = -1;
  return t.waitExit(status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qp::e2e
