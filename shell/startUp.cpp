// Bringing the program up.
#include <filesystem>

#include "console/Cp437.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"
#include "shell/Shell.h"

namespace qp {

void resetPosition(Program& p) {
  p.leftMargin = 3;
  p.rightMargin = 77;
  p.topLine = 1;
  p.currentLine = 1;
  p.lineCount = 1;
  p.cursorRow = 2;
  p.cursorCol = p.leftMargin;
}

void initialise(Program& p) {
  Console& con = p.con;
  con.textMode();
  con.setColour(colour::Text, colour::Background);
  con.clear();
  p.escChar = U"\x1b";
  p.crChar = U"\r";
  p.formFeed = U"\f";
  p.lines.fill(Line());
  p.lineLength.fill(0);
  p.lineEnd.fill(0);
  resetPosition(p);
  con.clear();
  con.setErrorHandler([&p](int number) { return errorTrap(p, number); });
  connectShell(p);
  startRecovery(p);
  p.rulerLine = U"----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+-----";
  p.keyLine = U"═════F1 HELP═══F2 SAVE═══F4 MARGIN═══F5 PRINT═══F6 CENTER═══F7 MISC MENU════";
  p.blankLine = std::u32string(80, U' ');
}

void startUp(Program& p) {
  initialise(p);
  mainMenu(p);
}

namespace {

// No file of that name, in a folder that exists: a new document can be
// saved under it. Any other name goes to the loading, which reports why it
// cannot be read (a folder, a bad name, a drive with no disk...).
bool namesNewFile(Program& p, const std::string& name) {
  std::filesystem::path path;
  if (p.con.disk().resolve(name, path) != 0) return false;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
  std::filesystem::path folder = path.parent_path();
  return folder.empty() || std::filesystem::is_directory(folder, ec);
}

}  // namespace

void startUpWith(Program& p, const std::string& name) {
  initialise(p);
  // As if chosen at the main menu: every key trap acts, and a failure ends
  // at the main menu as it does for a name typed there.
  for (int n = 1; n <= 8; ++n) p.con.armTrap(n);
  p.activity = ActMainMenu;
  p.keyIn.clear();
  if (!namesNewFile(p, name)) {
    loadNamedFile(p, name);
    return;
  }
  // WRITE with the name already given: the margins dialog, then the editor.
  p.activity = ActNamePrompt;
  p.fileName = fromUtf8(name);
  p.fileForm = p.newFileForm;
  documentNamed(p);
  if (openGuard(p)) {
    editSetup(p);
    reenter(p);
  }
  askMargins(p);
  p.con.locate(p.cursorRow, p.leftMargin, true);
  editorEntry(p);
  documentClosing(p);
  endProgram(p);
}

void startUpRecovered(Program& p, const std::string& path) {
  initialise(p);
  for (int n = 1; n <= 8; ++n) p.con.armTrap(n);
  p.activity = ActMainMenu;
  p.keyIn.clear();
  if (!openRecoveryCopy(p, path)) restartAtMainMenu(p);
  editSetup(p);
}

}  // namespace qp
