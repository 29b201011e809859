// The main menu: date, running clock, five choices.
#include "console/Cp437.h"
#include "files/Files.h"
#include "shell/Shell.h"

namespace qp {

namespace {

// "5.4" of the build's version "5.4.0": what the menu calls the version.
std::string_view majorMinor(std::string_view version) {
  size_t first = version.find('.');
  size_t second = first == std::string_view::npos ? first : version.find('.', first + 1);
  return version.substr(0, second);
}
std::u32string boxRow(int row) {
  auto rep = [](int n, unsigned char c) { return std::u32string(static_cast<size_t>(n), cp437ToUnicode(c)); };
  std::u32string inner;
  switch (row) {
    case 1: inner = rep(1, 218) + rep(70, 196) + rep(1, 191); break;
    case 2:
      inner = rep(1, 179) + U"  " + rep(1, 201) + rep(64, 205) + rep(1, 187) + U"  " + rep(1, 179);
      break;
    case 3:
      inner = rep(1, 179) + U"  " + rep(1, 186) + U"  " + rep(1, 218) + rep(58, 196) + rep(1, 191) + U"  " +
              rep(1, 186) + U"  " + rep(1, 179);
      break;
    case 8:
      inner = rep(1, 179) + U"  " + rep(1, 186) + U"  " + rep(1, 192) + rep(58, 196) + rep(1, 217) + U"  " +
              rep(1, 186) + U"  " + rep(1, 179);
      break;
    case 9:
      inner = rep(1, 179) + U"  " + rep(1, 200) + rep(64, 205) + rep(1, 188) + U"  " + rep(1, 179);
      break;
    case 10: inner = rep(1, 192) + rep(70, 196) + rep(1, 217); break;
    default:
      inner = rep(1, 179) + U"  " + rep(1, 186) + U"  " + rep(1, 179) + rep(58, ' ') + rep(1, 179) + U"  " +
              rep(1, 186) + U"  " + rep(1, 179);
  }
  return U"    " + inner + U"    ";
}
}  // namespace

void mainMenu(Program& p) {
  Console& con = p.con;
  con.setColour(colour::Text);
  con.clear();
  con.resetViewport();
  p.activity = ActMainMenu;
  for (int i = 1; i <= p.lineCount; ++i) p.lines[i].clear();
  p.fileName.clear();
  forgetDocumentFile(p);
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
    for (int n = 2; n <= 8; ++n) con.armTrap(n);
    for (;;) {
      p.keyIn = con.pollKey();
      if (p.keyIn.empty()) break;  // back to the clock
      if (p.keyIn.size() != 1 || p.keyIn[0] < '1' || p.keyIn[0] > '5') continue;
      if (p.keyIn == U"5") con.clear();
      switch (p.keyIn[0]) {
        case '1': writeFlow(p); break;
        case '2': loadFile(p); break;
        case '3': listFiles(p); break;
        case '4': envelopeFlow(p); break;
        default: quitConfirm(p); break;
      }
      return;
    }
  }
}

}  // namespace qp
