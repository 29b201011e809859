#pragma once
// The shell: start-up, the main menu and its flows, the function-key traps,
// the MISC MENU, quitting, and the top-level loop that carries out every
// transfer. It hands over to the editor, the files and the printing screens.
#include <functional>
#include <string>

#include "program/Program.h"

namespace qp {

// ---- shell/startUp.cpp
// Margins 3 and 77, the cursor at row 2, column L of line 1 of a one-line document.
void resetPosition(Program& p);
void initialise(Program& p);  // start-up's steps before the main menu
void startUp(Program& p);     // initialise, then the main menu
// Start-up with a file named on the command line: GET A FILE of it, or a new
// document of that name when there is no such file (WRITE with the name given).
void startUpWith(Program& p, const std::string& name);
// Start-up with the text of the recovery copy at `path` in the editor.
void startUpRecovered(Program& p, const std::string& path);

// ---- shell/traps.cpp
// The key table: every key the editor answers, F1..F8 (its traps) among them.
std::span<const KeyBinding> keyTable();
// Gives the editor the key table, registers its traps' handlers (without
// arming them) and the hand-overs to the MISC MENU, the quit confirmation
// and the envelope screen.
void connectShell(Program& p);

// ---- shell/mainMenu.cpp
void mainMenu(Program& p);

// ---- shell/writeAndEnvelope.cpp: main-menu choices 1 and 4
void writeFlow(Program& p);
void envelopeFlow(Program& p);

// ---- shell/miscMenu.cpp, shell/quit.cpp
void miscMenu(Program& p);
void quitConfirm(Program& p);
void restartReset(Program& p);

// ---- shell/topLevel.cpp
// The top-level loop: runs start-up (or `first`) and every transfer until the
// program ends. Returns the exit status.
int runProgram(Program& p, std::function<void()> first = {});
// The screen the activity code names, entered afresh.
void reenterScreen(Program& p);

}  // namespace qp
