#pragma once
// The printing screens: the printer line formatter, the printer menu,
// envelopes, the help screen and the user's guide.
#include "program/Program.h"

namespace qp {

// ---- print/printLine.cpp, print/printerMenu.cpp, print/envelope.cpp, print/help.cpp
void printLine(Program& p);
void printerMenu(Program& p);
void printEnvelope(Program& p);
void programHelp(Program& p);
void printGuide(Program& p);

}  // namespace qp
