// The MISC MENU: the hub for everything that is not typing.
#include "editor/Editor.h"
#include "files/Files.h"
#include "print/Print.h"
#include "program/Flow.h"
#include "shell/Shell.h"

namespace qp {

// Shows the menu once, waits for a digit from 1 to 7 and hands over to that screen. The document
// stays in memory; of the choices, 4 is the one that empties it here, through restartReset.
void miscMenu(Program& p) {
  Console& con = p.con;
  con.resetViewport();
  con.clear();
  con.setColour(colour::Heading);
  // reenterScreen has no case for this code: its default branch leads back here.
  p.activity = ActMiscMenu;
  p.keyIn.clear();

  con.locate(std::nullopt, std::nullopt, false);
  con.write("", Ending::LineEnd);
  con.write("", Ending::LineEnd);
  con.write("                                    MISC MENU                                 ",
            Ending::LineEnd);
  con.write("", Ending::LineEnd);
  con.setColour(colour::Notice);
  con.write("          1. SAVE File & QUIT                    2. Get a NEW File            ",
            Ending::LineEnd);
  con.write("          3. EDIT the File                       4. MAIN MENU");
  con.setColour(colour::Error);
  con.write(" (Restart)       ", Ending::LineEnd);
  con.setColour(colour::Notice);
  con.write("          5. PRINT the File          6. QUIT     7. PRINT ENVELOPE            ",
            Ending::LineEnd);
  con.write("", Ending::LineEnd);
  con.setColour(colour::Heading);
  con.write("                                SELECT 1 THROUGH 7                            ", Ending::Zone);
  con.write("", Ending::LineEnd);
  con.setColour(colour::Text);

  // Other keys are ignored without redrawing. What leaves the loop is exactly one character from
  // '1' to '7', which the switch below relies on.
  for (;;) {
    con.locate(8, 40, false);
    p.keyIn = con.pollKey();
    if (p.keyIn.size() == 1 && p.keyIn[0] >= '1' && p.keyIn[0] <= '7') break;
  }
  // Set before the save starts, so that a re-entry by activity code from then on shows the quit
  // question instead of this menu.
  if (p.keyIn == U"1") p.activity = ActSaveQuit;
  // With no file name there is no document to go back to, so choice 3 leads to the main menu
  // instead of the editor.
  if (p.keyIn == U"3" && p.fileName.empty()) restartAtMainMenu(p);
  if (p.keyIn == U"7") con.clear();
  switch (p.keyIn[0]) {
    case '1': saveFile(p); break;
    case '2': loadFile(p); break;
    case '3': editSetup(p); break;
    case '4': restartReset(p); break;
    case '5': printerMenu(p); break;
    case '6': quitConfirm(p); break;
    // Only '7' can arrive here.
    default: envelopeFlow(p); break;
  }
}

}  // namespace qp
