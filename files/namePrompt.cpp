// The name prompt of WRITE: names the new document before the margins dialog.
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"

namespace qp {

void namePrompt(Program& p) {
  Console& con = p.con;
  p.activity = ActNamePrompt;
  con.locate(9, 1, false);
  con.write(p.blankLine);
  documentClosing(p);
  emptyDocument(p);
  p.history.clear();
  con.clear();
  con.setViewport(8, 25);

  con.setColour(colour::Notice);
  con.locate(25, 1, false);
  con.write("      To change the saving DRIVE you must provide letter for");
  con.setColour(colour::Heading);
  con.write(" drive ");
  con.setColour(colour::Notice);
  con.write("above.   ");
  // Rows 9 and 11 are located with the column left at the end of the text
  // before: the hints do not fit there and start on rows 10 and 12.
  con.locate(9, std::nullopt, false);
  con.write("                  To return to MAIN MENU, Just Press <ENTER>...               ");
  con.locate(11, std::nullopt, false);
  con.write("                 To correct your typing press Backspace or Esc...             ",
            Ending::LineEnd);
  con.setColour(colour::Heading);
  con.locate(11, 1, true);
  forgetDocumentFile(p);
  p.fileName = con.readEntry("                 Name your file:  <ENTER> (drive:) filename> ");
  if (p.fileName.empty()) restartAtMainMenu(p);
  documentNamed(p);
  if (openGuard(p)) {
    editSetup(p);
    reenter(p);
  }
}

}  // namespace qp
