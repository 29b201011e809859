// LIST FILES (DIR): the root folder of drive A to D with its free space, then
// on to GET A FILE with the key that ended the listing still waiting.
#include "files/Files.h"
#include "program/Flow.h"

namespace qp {

namespace {

bool isDriveLetter(const std::u32string& s) {
  return s.size() == 1 && std::u32string_view(U"AaBbCcDd").find(s[0]) != std::u32string_view::npos;
}

}  // namespace

void listFiles(Program& p) {
  Console& con = p.con;
  for (;;) {
    con.resetViewport();
    if (p.activity == ActMainMenu) con.clear();
    p.keyIn.clear();
    con.setColour(colour::Notice);
    con.locate(10, 1, false);
    con.write("                To return to MAIN MENU, Just Press <ENTER>...              ", Ending::LineEnd);
    con.locate(12, 1, false);
    con.write("                 To correct your typing press Bs or Esc...                 ", Ending::LineEnd);
    con.setColour(colour::Heading);
    con.locate(11, 1, true);
    p.keyIn = con.readEntry("         Type and <ENTER>  A   B   C  or  D  for Directory desired > ");
    con.setColour(colour::Text);
    if (p.keyIn.empty()) restartAtMainMenu(p);
    con.clear();
    if (isDriveLetter(p.keyIn)) break;
    con.setColour(colour::Text);
  }

  con.setColour(colour::Notice);
  {
    // Marks the listing for the error trap while it lasts.
    struct ListJob {
      Program& p;
      ~ListJob() { p.fileJob = NoFileJob; }
    } job{p};
    p.fileJob = ListingFiles;
    con.listDirectory(static_cast<char>(p.keyIn[0]));
  }
  con.setColour(colour::Heading);
  con.write("                     Press any key when ready to continue.                     ",
            Ending::LineEnd);
  con.wait(0);
  loadFile(p);
}

}  // namespace qp
