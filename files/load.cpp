// GET A FILE: asks for a name, reads at most 392 lines of it into the
// document, centres its longest line between new margins and hands over to
// the edit set-up. The document in memory is dropped first, saved or not.

#include "console/Cp437.h"
#include "console/Shorten.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"

namespace qp {

namespace {

bool isBareDrive(const std::u32string& s) {
  return s.size() == 2 && s[1] == ':' &&
         std::u32string_view(U"AaBbCcDd").find(s[0]) != std::u32string_view::npos;
}

void askForName(Program& p) {
  Console& con = p.con;
  documentClosing(p);
  emptyDocument(p);
  p.fileName.clear();
  con.resetViewport();
  con.clear();
  dropBookmark(p);
  p.topLine = 1;
  p.cursorCol = p.leftMargin;
  con.locate(p.cursorRow, p.leftMargin, false);
  con.clear();

  con.setColour(colour::Notice);
  con.locate(25, 1, false);
  con.write("        You may need to type a DRIVE letter and path for");
  con.setColour(colour::Heading);
  con.write(" drive:");
  con.setColour(colour::Notice);
  con.write(" above.      ");
  // Row 9 is located with the column left at the end of that text: the hint
  // does not fit there and starts on row 10.
  con.locate(9, std::nullopt, false);
  con.write("             To return to MAIN MENU, Just Press <ENTER>...               ", Ending::LineEnd);
  con.locate(12, 1, false);
  con.write("            To correct your typing press Backspace or Esc...             ", Ending::LineEnd);
  con.setColour(colour::Heading);
  con.locate(11, 1, true);
  p.fileName = con.readEntry("          To get a File:  <ENTER> (drive:) filename> ");
  if (p.fileName.empty() || isBareDrive(p.fileName)) restartAtMainMenu(p);
}

// Marks the disk work of the load for the error trap while it lasts.
struct LoadJob {
  Program& p;
  explicit LoadJob(Program& prog) : p(prog) { again(); }
  void again() { p.fileJob = LoadingFile; }
  ~LoadJob() { p.fileJob = NoFileJob; }
};

}  // namespace

void loadFile(Program& p) {
  askForName(p);
  readNamedFile(p);
}

void loadNamedFile(Program& p, const std::string& name) {
  // The steps of asking that set the document up, without the screen.
  emptyDocument(p);
  dropBookmark(p);
  p.topLine = 1;
  p.cursorCol = p.leftMargin;
  p.fileName = fromUtf8(name);  // the name as the command line gave it (UTF-8)
  readNamedFile(p);
}

void readNamedFile(Program& p) {
  Console& con = p.con;
  if (openGuard(p)) {
    // The text kept from a run that ended unsaved, on the screen the load
    // would have shown.
    con.setColour(colour::Text);
    con.resetViewport();
    con.clear();
    con.setViewport(EditTop, EditBottom);
    editSetup(p);
    return;
  }
  con.setColour(colour::Text);
  con.clear();
  {
    LoadJob job(p);
    // A file that cannot be read leaves a document of a new file's form,
    // with no file behind it.
    forgetDocumentFile(p);
    con.setFileForm(p.newFileForm);
    con.openInput(p.fileName, MaxLines);
    p.cursorRow = 2;
    con.setViewport(EditTop, EditBottom);
    p.longestLine = 0;
    for (p.currentLine = 1; p.currentLine <= MaxLines; ++p.currentLine) {
      job.again();
      if (con.endOfFile()) break;
      job.again();
      const int n = p.currentLine;
      // Each line built once, in the form the line table keeps it.
      if (ReadText text = con.fileReadText(); text.isWide) p.lines.set(n, text.wide);
      else p.lines.edit(n).assignBytes(text.narrow);
      refreshLine(p, n);
      if (p.lineLength.at(n) > p.longestLine) p.longestLine = p.lineLength.at(n);
    }
    job.again();
    con.close();
  }
  p.fileForm = con.fileForm();
  p.fileOnDisk = con.disk().channelFile();
  // Text left unread is lost if the document is saved over the file, under
  // whatever name: say so once the document shows, and ask before such a save.
  p.cutFile = {};
  if (con.inputCut()) {
    p.cutFile = p.fileOnDisk;
    // A long name gives way at its front, so that the notice stays on row 25.
    const std::u32string_view said = U"    Only the first 392 lines of ", after = U" were read.";
    p.loadNotice =
        std::u32string(said) + shortened(p.fileName, 79 - said.size() - after.size()) + std::u32string(after);
  }
  con.clear();
  con.locate(12, 1);
  con.write("                               Getting ");
  con.write(p.fileName, Ending::LineEnd);

  --p.longestLine;
  --p.currentLine;
  p.lineCount = p.currentLine;

  // The longest line centred, a half column going to the even side; the
  // text area never narrower than 35 columns nor the left margin past 22.
  const LoadedMargins margins = loadedMargins(p.longestLine);
  p.leftMargin = margins.left;
  p.rightMargin = margins.right;

  con.locate(std::nullopt, std::nullopt, false);
  p.topLine = 1;
  con.close();
  keepDocumentState(p);
  p.history.clear();  // a new document: nothing to take back
  documentOnDisk(p);
  editSetup(p);
}

}  // namespace qp
