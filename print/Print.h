#pragma once
// The printing screens: the printer line formatter, the printer menu,
// envelopes, the help screen and the user's guide.
#include <string>
#include <vector>

#include "program/Program.h"

namespace qp {

// ---- print/printLine.cpp, print/printerMenu.cpp, print/envelope.cpp, print/help.cpp
void printLine(Program& p);
void printerMenu(Program& p);
void printEnvelope(Program& p);
void programHelp(Program& p);
void printGuide(Program& p);
// The keys the user's guide describes, each as its entry names it ("ALT + K",
// "PAGE UP and PAGE DOWN", "F2"), in the guide's order.
std::vector<std::string> guideKeyNames();

}  // namespace qp
