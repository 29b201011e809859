// Saving: F2, and SAVE File & QUIT in the MISC MENU. The document is written
// whole under fileName, one record per line, in the file's own form (its
// encoding, as loaded or as a new file is written: FileForm); a loaded
// file's lines keep their own bytes and line ends. The file on disk is
// replaced only once every record is written (the disk layer writes beside
// it and renames over it).
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/Cp437.h"
#include "console/Shorten.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"

namespace qp {

namespace {

// Marks the disk work of the save for the error trap while it lasts. Set
// again before every step, since a handler run in between may have used it.
struct SaveJob {
  Program& p;
  explicit SaveJob(Program& prog) : p(prog) { p.fileJob = SavingFile; }
  void again() { p.fileJob = SavingFile; }
  ~SaveJob() { p.fileJob = NoFileJob; }
};

// The key that ends the save's message is read by the step the save goes
// back to; from the editor, a paste that ends it is pasted then.
void waitOnSaveMessage(Program& p) {
  std::optional<Console::PasteReader> pastes;
  if (p.activity == ActEditor) pastes.emplace(p.con, Console::PasteReader::ForInterrupted{});
  p.con.wait(3);
}

void noFileToSave(Program& p) {
  Console& con = p.con;
  openMessageRow(p, colour::Notice);
  con.write("                           There is no file to save now.                      ");
  waitOnSaveMessage(p);
  // The legend is located with the column left after the 80 blanks: it
  // does not fit there and starts the row afresh (scrolling it blank in the
  // legend's colour), from column 1.
  closeMessageRow(p, RowBlank::InLegendColour, false, 1);
  con.locate(2, p.leftMargin, true);
  // With no handler to go back to (a MISC MENU reached without F7), show
  // that menu again rather than leave the message standing.
  returnToPending(p, [&p] { toMiscMenu(p); });
}

// The document was loaded from only part of this file: true when the user
// answers Y to replacing it; N or Esc leaves the file as it is.
bool replaceCutFile(Program& p) {
  const std::u32string ask =
      p.fileName + U" holds more than these 392 lines. Replace it and lose the rest Y/N ?";
  return askOnMessageRow(p, shortened(ask, 79));
}

}  // namespace

std::vector<FileLine> documentRecords(Program& p, int count) {
  // Each line encoded as it is read, through one buffer of characters.
  std::vector<std::string> doc;
  doc.reserve(static_cast<size_t>(std::max(count, 0)));
  std::u32string text;
  for (int i = 1; i <= count; ++i) {
    p.lines.at(i).visit([&text](auto chars) { text.assign(chars.begin(), chars.end()); });
    doc.push_back(encodeLine(p.fileForm, text));
  }
  std::vector<FileLine> records = encodedRecords(p.fileForm, std::move(doc));
  if (p.fileForm.endMark) records.push_back({"\x1a", {}, LineEnd::None});  // as the file ended
  return records;
}

void saveFile(Program& p) {
  Console& con = p.con;
  if (p.fileName.empty()) noFileToSave(p);
  // The document is written as it stands now: a function key pressed from
  // here on (during the message, say) waits, in its turn among the keys
  // typed, until the save is done; it neither runs its screen inside the
  // save nor changes the text being written.
  Console::TrapHold holdKeys(con);

  const int savedRow = p.cursorRow, savedCol = p.cursorCol;
  // The file read in part, under any name that leads to it.
  const bool overCutFile = p.cutFile.sameFile(con.disk().identify(toUtf8(p.fileName)));
  if ((overCutFile && !replaceCutFile(p)) || !confirmReplace(p)) {
    // Nothing is written; the work goes on where it was.
    if (p.activity == ActSaveQuit) {
      holdKeys.release();
      toMiscMenu(p);
      return;
    }
    if (p.activity == ActMiscMenu) con.locate(std::nullopt, std::nullopt, false);
    else con.locate(savedRow, savedCol, true);
    p.cursorRow = savedRow;
    readPosition(p);
    return;
  }
  keepReplacedVersion(p);
  const long failuresBefore = con.failures();
  con.setFileForm(p.fileForm);
  {
    SaveJob job(p);
    con.openOutput(p.fileName);
  }

  // One record a line, each with its own line end, and a Ctrl-Z after them
  // where the file had one.
  std::vector<FileLine> records = documentRecords(p, std::clamp(p.lineCount, 0, MaxLines));
  {
    SaveJob job(p);
    size_t next = 0;
    for (p.currentLine = 1; p.currentLine <= MaxLines; ++p.currentLine) {
      if (p.currentLine == p.lineCount + 1) break;
      job.again();
      if (next < records.size()) con.fileWrite(records[next++]);
      const int n = p.currentLine;
      // Left at the left margin of the line below goes to this end, so a
      // line longer than its row leaves it at column 79, on the screen.
      refreshLine(p, n, 79);
    }
    --p.currentLine;
    for (; next < records.size(); ++next) {
      job.again();
      con.fileWrite(records[next]);
    }
    job.again();
    con.close();
  }
  if (con.failures() == failuresBefore) {
    // The file holds the document now, all of it, as these records: the
    // next save compares with them.
    if (p.fileForm.endMark) records.pop_back();
    p.fileForm.read = std::make_shared<const FileLines>(records);
    keepDocumentState(p);
    p.fileOnDisk = con.disk().channelFile();
    if (overCutFile) p.cutFile = {};
    documentOnDisk(p);
  }

  // Written before the message: a change another program makes while it
  // shows is one made since Quilpen wrote the file, and the next save asks.
  p.keyIn.clear();
  openMessageRow(p, colour::Notice);
  con.write("                         SAVING YOUR FILE as ");
  con.write(p.fileName);
  waitOnSaveMessage(p);

  p.keyIn.clear();
  closeMessageRow(p);

  if (p.activity == ActSaveQuit) {
    holdKeys.release();
    toQuitConfirm(p);
  }
  if (p.activity == ActEditor) {
    refreshLine(p, p.currentLine);
    p.cursorRow = savedRow;
    p.cursorCol = savedCol;
  }
  if (p.activity == ActMiscMenu) con.locate(std::nullopt, std::nullopt, false);
  else con.locate(p.cursorRow, p.cursorCol, true);
  readPosition(p);
}

}  // namespace qp
