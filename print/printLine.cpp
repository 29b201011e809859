// One document line to the printer: the first two bracket pairs become
// italic runs (the brackets themselves never print), the line is indented to
// the left margin, and the double-spacing style adds an empty printer line.
#include "print/Brackets.h"
#include "print/Print.h"

namespace qp {

void printLine(Program& p) {
  Console& con = p.con;
  const std::u32string line = p.lines.at(p.currentLine).str();
  const int length = p.lineLength.at(p.currentLine);
  const std::u32string italicOn = p.escChar + U"4", italicOff = p.escChar + U"5";
  const bool allItalic = p.printMode == "ITAL";

  con.printerTab(p.leftMargin);
  if (!holdsBracket(line)) {
    con.printerWrite(allItalic ? italicOn : italicOff);
    con.printerWrite(line, Ending::LineEnd);
  } else {
    const BracketPieces pc = bracketPieces(line, length);
    if (allItalic) {
      con.printerWrite(italicOn);
      con.printerWrite(pc.lead);
      con.printerWrite(pc.firstRun);
      con.printerWrite(pc.middle);
      con.printerWrite(pc.secondRun);
      con.printerWrite(pc.tail, Ending::LineEnd);
    } else {
      con.printerWrite(italicOff);
      con.printerWrite(pc.lead);
      con.printerWrite(italicOn);
      con.printerWrite(pc.firstRun);
      con.printerWrite(italicOff);
      con.printerWrite(pc.middle);
      con.printerWrite(italicOn);
      con.printerWrite(pc.secondRun);
      con.printerWrite(italicOff);
      con.printerWrite(pc.tail, Ending::LineEnd);
    }
  }
  if (p.printMode == "DblSpace") con.printerWrite("", Ending::LineEnd);
}

}  // namespace qp
