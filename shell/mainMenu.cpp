// The main menu: date, running clock, five choices.
#include <cstdint>
#include <span>

#include "console/Cp437.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "shell/Shell.h"

namespace qp {

namespace {

// "5.4" of the build's version "5.4.0": what the menu calls the version.
std::string_view majorMinor(std::string_view version) {
  // For "5.4.0" the dots sit at 1 and 3, so three characters are kept. With fewer than two dots,
  // second is npos and substr gives back the whole string.
  size_t first = version.find('.');
  size_t second = first == std::string_view::npos ? first : version.find('.', first + 1);
  return version.substr(0, second);
}
// The box around the menu, row by row, as runs of one PC character each:
// (count, character), drawn between margins of four blanks.
struct Run {
  uint8_t count, pc;
};
// The counts of each table must add up to 72, here 1 + 70 + 1: with the four blanks boxRow puts on
// either side, that fills the 80 columns.
constexpr Run kBoxTop[] = {{1, 218}, {70, 196}, {1, 191}};
constexpr Run kBoxRow2[] = {{1, 179}, {2, ' '}, {1, 201}, {64, 205}, {1, 187}, {2, ' '}, {1, 179}};
constexpr Run kBoxRow3[] = {{1, 179}, {2, ' '}, {1, 186}, {2, ' '}, {1, 218}, {58, 196},
                            {1, 191}, {2, ' '}, {1, 186}, {2, ' '}, {1, 179}};
constexpr Run kBoxInside[] = {{1, 179}, {2, ' '}, {1, 186}, {2, ' '}, {1, 179}, {58, ' '},
                              {1, 179}, {2, ' '}, {1, 186}, {2, ' '}, {1, 179}};
constexpr Run kBoxRow8[] = {{1, 179}, {2, ' '}, {1, 186}, {2, ' '}, {1, 192}, {58, 196},
                            {1, 217}, {2, ' '}, {1, 186}, {2, ' '}, {1, 179}};
constexpr Run kBoxRow9[] = {{1, 179}, {2, ' '}, {1, 200}, {64, 205}, {1, 188}, {2, ' '}, {1, 179}};
constexpr Run kBoxBottom[] = {{1, 192}, {70, 196}, {1, 217}};

// Rows 4 to 7 have no case and keep kBoxInside, whose 58 blanks, columns 12 to 69, leave room for
// the menu's text.
std::u32string boxRow(int row) {
  std::span<const Run> runs = kBoxInside;
  switch (row) {
    case 1: runs = kBoxTop; break;
    case 2: runs = kBoxRow2; break;
    case 3: runs = kBoxRow3; break;
    case 8: runs = kBoxRow8; break;
    case 9: runs = kBoxRow9; break;
    case 10: runs = kBoxBottom; break;
    default: break;
  }
  std::u32string out(4, U' ');
  for (const Run& r : runs) out.append(r.count, cp437ToUnicode(r.pc));
  out.append(4, U' ');
  return out;
}
}  // namespace

void mainMenu(Program& p) {
  Console& con = p.con;
  con.setColour(colour::Text);
  con.clear();
  con.resetViewport();
  // Set before anything below can throw a Transfer, so that a Reenter comes back to this menu.
  p.activity = ActMainMenu;
  // Closing comes first, while p still holds the document's name; the steps after it wipe the
  // document.
  documentClosing(p);
  emptyDocument(p);
  p.fileName.clear();
  forgetDocumentFile(p);
  // envelopeFlow tests this after the envelope: 1 or more leads on to the MISC MENU, less restarts
  // here.
  p.currentLine = 1;
  p.lineCount = 1;
  p.history.clear();
  con.armTrap(1);
  p.keyIn.clear();

  con.setColour(colour::Heading);
  con.locate(11, 1, false);
  con.write("                 Press F1 now or while editing for Program Help.              ");
  con.setColour(colour::Box);
  con.locate(1, 1, false);
  for (int row = 1; row <= 10; ++row) con.write(boxRow(row), row < 10 ? Ending::LineEnd : Ending::None);
  con.setColour(colour::Notice);
  // The texts from here on overwrite cells of the box, so they must follow it: the date, for one,
  // lies on the inner frame's top edge in row 3.
  con.locate(3, 32, false);
  con.write("Today is " + con.date());
  con.setColour(colour::Heading);
  con.locate(2, 37, false);
  con.write("MAIN MENU", Ending::LineEnd);
  con.setColour(colour::Notice);
  con.locate(4, 30, false);
  con.write(U" Quilpen  Ver " + fromUtf8(majorMinor(QUILPEN_VERSION)), Ending::LineEnd);
  con.setColour(colour::Heading);
  con.locate(6, 13, false);
  con.write("SELECT: 1) WRITE     2) GET A FILE   3) LIST FILES (DIR)", Ending::LineEnd);
  con.locate(7, 21, false);
  con.write("4) PRINT AN ENVELOPE         5) QUIT Quilpen ", Ending::Zone);
  con.write("", Ending::LineEnd);
  con.setColour(colour::Text);

  for (;;) {
    con.setColour(colour::Notice);
    con.locate(8, 32, false);
    con.write("The Time is " + con.time());
    // F1 acts while the menu is still being drawn; F2 to F8 only from here, and they are armed
    // again on each pass of the clock.
    for (int n = 2; n <= 8; ++n) con.armTrap(n);
    for (;;) {
      p.keyIn = con.pollKey();
      if (p.keyIn.empty()) break;  // back to the clock
      // The size test drops an empty or longer key before its first character is compared. A key
      // that is no choice polls again without redrawing the time.
      if (p.keyIn.size() != 1 || p.keyIn[0] < '1' || p.keyIn[0] > '5') continue;
      if (p.keyIn == U"5") con.clear();
      switch (p.keyIn[0]) {
        case '1': writeFlow(p); break;
        case '2': loadFile(p); break;
        case '3': listFiles(p); break;
        case '4': envelopeFlow(p); break;
        default: quitConfirm(p); break;
      }
      // Reached only when the chosen screen returns normally; runProgram then enters whatever
      // screen activity names.
      return;
    }
  }
}

}  // namespace qp
