// The one error trap: every failing disk, printer or device service and every
// out-of-range step of the program comes here with its error number, and
// leaves by retrying the step, going on after it, restarting at the main
// menu or re-entering the screen the activity code names.
#include <cctype>
#include <optional>

#include "console/Cp437.h"
#include "console/Errors.h"
#include "console/Shorten.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"

namespace qp {

namespace {

enum class Case { Printer, NotFound, BadName, DiskFull, Repair, NoRoom, DeviceUnavailable, Other };

Case caseOf(int number) {
  switch (number) {
    case err::DeviceTimeout:
    case err::DeviceFault:
    case err::OutOfPaper: return Case::Printer;
    case err::FileNotFound:
    case err::DiskNotReady: return Case::NotFound;
    case err::BadFileName: return Case::BadName;
    case err::DiskFull: return Case::DiskFull;
    case err::Subscript:
    case err::IllegalFunction: return Case::Repair;
    case err::StringSpace:
    case err::OutOfMemory: return Case::NoRoom;
    case err::DeviceUnavailable: return Case::DeviceUnavailable;
    default: return Case::Other;
  }
}

// A load that did not finish leaves an empty document, never a mixture of
// the lines read so far and slots from before.
void dropDocument(Program& p) {
  emptyDocument(p, Lengths::Cleared);
  p.lineCount = 1;
  p.currentLine = 1;
  p.topLine = 1;
  p.history.clear();
}

// Everything the trap does before it leaves for another screen. Channel 1 is
// closed first: an unfinished save is dropped, so the file on disk stays as
// it was. A save that failed goes back to where it was asked for; from SAVE
// File & QUIT that is the MISC MENU, never the question whether to quit.
[[noreturn]] void leave(Program& p, FileJob job, bool toMainMenu) {
  p.con.abortChannel();
  p.noRoomTries = 0;
  if (job == LoadingFile) dropDocument(p);
  if (job == SavingFile && p.activity == ActSaveQuit) p.activity = ActMiscMenu;
  if (toMainMenu) restartAtMainMenu(p);
  reenter(p);
}

// A failure's message, ended only by a key pressed while it shows; the
// screen the trap goes on to reads that key. A save from the editor goes
// back to the editor, and a paste that ends the message is pasted there.
void waitOnFailure(Program& p, FileJob job, int seconds) {
  std::optional<Console::PasteReader> pastes;
  if (job == SavingFile && p.activity == ActEditor) pastes.emplace(p.con);
  p.con.waitOnMessage(seconds);
}

// The failures the messages above do not name, in words a user can act on.
std::string problemName(int number) {
  switch (number) {
    case err::PathNotFound: return "Path not found";
    case err::PermissionDenied: return "Permission denied";
    case err::PathAccess: return "That is a folder, not a file";
    case err::DeviceIO: return "Disk read/write error";
    case err::MediaError: return "Disk-media error";
    case err::BadFileNumber: return "The file could not be used";
    default: return errorName(number);
  }
}

// "     Not saved.  Path not found: C:\NOPE\X.TXT", kept to one row: a long
// entry loses its beginning rather than the end that names the file.
std::u32string unnamedFailure(FileJob job, int number, const std::u32string& entry) {
  const char* what = job == SavingFile ? "Not saved." : job == LoadingFile ? "Not loaded." : "No listing.";
  std::u32string text = fromUtf8(std::string("     ") + what + "  " + problemName(number) + ": ");
  size_t room = text.size() < 80 ? 80 - text.size() : 0;
  if (entry.size() > room && room <= 3) return text.substr(0, 80);
  return text + shortened(entry, room);
}

// A printer that is off, out of paper or gone: the message until a key, and
// the job's own note of why and where it is kept. An envelope goes on to be
// ejected.
[[noreturn]] void printerFailure(Program& p, FileJob job) {
  Console& con = p.con;
  con.setViewport(11, 25);
  con.clear();
  con.locate(25, 1, false);
  con.write("       Check the printer or the paper/envelope supply-then press any key.     ");
  // Keys typed before the message are read after it, as after any failure,
  // but for an envelope: it starts again at its own prompt, which a key
  // typed into the failed one (the one that let it start printing, or an
  // address typed while the printer hung) would answer at once, round and
  // round.
  if (p.activity == ActEnvelope) con.dropTyped();
  con.waitOnMessage(0);
  // Why the printer failed and where the job is kept, said once the
  // editor shows again: this screen is the message's alone.
  keepNote(p, con.takePrinterNote());
  con.setColour(colour::Text);
  if (p.activity == ActEnvelope) {
    // Located with the column left after the first message, so it
    // scrolls that one up to row 24.
    con.locate(25);
    con.write("         Envelope will be ejected after you press <ENTER> five times.         ");
  }
  con.setViewport(11, 24);
  leave(p, job, false);
}

[[noreturn]] void fileNotFound(Program& p, FileJob job) {
  Console& con = p.con;
  con.locate(25, 1, false);
  con.write("          File not found or disk not ready──check your entry or disk.         ");
  waitOnFailure(p, job, 4);
  closeMessageRow(p, RowBlank::None);  // the message lay under the legend
  // A save that failed must not cost the document: the main menu would
  // empty it, so the save goes back to its screen instead.
  leave(p, job, job != SavingFile);
}

[[noreturn]] void badFileName(Program& p, FileJob job) {
  Console& con = p.con;
  con.locate(25, 1, false);
  con.write("     Check your entry for correct syntax.  Your entry was: ");
  con.write(p.fileName);
  waitOnFailure(p, job, 5);
  closeMessageRow(p);
  leave(p, job, false);
}

[[noreturn]] void diskFull(Program& p, FileJob job) {
  Console& con = p.con;
  con.locate(25, 1, false);
  con.write("          Disk Not Ready, or Disk Full.  Press any key, and try again!        ");
  waitOnFailure(p, job, 0);
  closeMessageRow(p);
  leave(p, job, false);
}

// A step that went out of range: the position is put back within its
// bounds and the screen entered afresh.
[[noreturn]] void repairPosition(Program& p, FileJob job) {
  if (p.cursorRow < 2) p.cursorRow = 2;
  if (p.cursorRow > 24) p.cursorRow = 24;
  if (p.topLine < 1) p.topLine = 1;
  if (p.rightMargin > 77) p.rightMargin = 77;
  if (p.leftMargin < 3) p.leftMargin = 3;
  if (p.currentLine < 1) p.currentLine = 1;
  // The document reaches down to the line in hand, but not to the empty
  // line just below its last, where the edit set-up leaves the position
  // while it draws: a file whose longest line is too wide for the screen
  // would otherwise gain a line no one typed. The editor's own key cycle
  // extends the document to the cursor's line as ever.
  const bool belowTheLast =
      p.currentLine == p.lineCount + 1 && p.currentLine <= LineSlots && p.lines.at(p.currentLine).empty();
  if (p.currentLine > p.lineCount && !belowTheLast) p.lineCount = p.currentLine;
  if (p.cursorCol < p.leftMargin) p.cursorCol = p.leftMargin;
  // A line index beyond the table would only fail again, inside the trap.
  if (p.currentLine <= LineSlots && p.lineEnd.at(p.currentLine) > p.rightMargin + 1)
    p.lineEnd.set(p.currentLine, p.rightMargin + 1);
  if (p.cursorCol > p.rightMargin + 1) p.cursorCol = p.rightMargin + 1;
  if (p.currentLine <= LineSlots && p.lineEnd.at(p.currentLine) < p.leftMargin)
    p.lineEnd.set(p.currentLine, p.leftMargin);
  p.con.setViewport(EditTop, EditBottom);
  p.con.setColour(colour::Text);
  leave(p, job, false);
}

// Too little memory: the message, then the step that failed is tried again.
ErrorAction noRoom(Program& p, FileJob job) {
  Console& con = p.con;
  // Tries in a row are failures of the same step retried at once; a
  // shortage that does not pass after three of them is given up.
  const long long now = con.backend().nowMs();
  const bool again = p.noRoomTries > 0 && p.noRoomAt >= 0 && now - p.noRoomAt <= 2000;
  p.noRoomTries = again ? p.noRoomTries + 1 : 1;
  con.locate(12, 1, false);
  con.write("                     There is insufficient space for the file...              ");
  waitOnFailure(p, job, 4);
  con.setColour(colour::Text);
  con.setViewport(EditTop, EditBottom);
  if (p.noRoomTries >= 3) {
    if (job == LoadingFile) p.fileName.clear();
    leave(p, job, false);
  }
  p.noRoomAt = con.backend().nowMs();
  p.fileJob = job;
  return ErrorAction::Retry;
}

[[noreturn]] void deviceUnavailable(Program& p, FileJob job) {
  Console& con = p.con;
  con.locate(25, 1, false);
  con.write(p.blankLine);
  con.locate(25, 1, false);
  con.write("      The device you have indicated is unavailable.  Make another entry.      ");
  con.waitOnMessage(4);
  con.setColour(colour::Text);
  p.fileName.clear();
  p.activity = ActMiscMenu;
  con.setViewport(EditTop, EditBottom);
  leave(p, job, false);
}

// Any other failure: outside disk work the program goes on after the step;
// disk work that failed is never passed over as if it had worked.
ErrorAction otherFailure(Program& p, FileJob job, int number, const std::u32string& entry) {
  Console& con = p.con;
  if (job == NoFileJob) {
    closeMessageRow(p, RowBlank::None);  // the trap blanked the row, no message followed
    return ErrorAction::Continue;
  }
  // Say what went wrong and with which entry, and leave it undone. A file
  // that could not be read leaves no name to save an empty document over it.
  con.locate(25, 1, false);
  con.write(unnamedFailure(job, number, entry));
  waitOnFailure(p, job, 4);
  closeMessageRow(p);
  if (job == LoadingFile) p.fileName.clear();
  leave(p, job, false);
}

}  // namespace

ErrorAction errorTrap(Program& p, int number) {
  Console& con = p.con;
  // The job belongs to the step that failed. Handlers that run during the
  // waits below are other work and must not be taken for it.
  const FileJob job = p.fileJob;
  p.fileJob = NoFileJob;
  const std::u32string entry =
      job == ListingFiles ? std::u32string(1, static_cast<char32_t>(std::toupper(static_cast<unsigned char>(
                                                  p.keyIn.empty() ? '?' : p.keyIn[0])))) +
                                U":\\"
                          : p.fileName;
  const Case c = caseOf(number);
  if (c != Case::NoRoom) p.noRoomTries = 0;

  p.keyIn.clear();
  con.setViewport(2, 25);
  con.locate(25, 1, false);
  con.write(p.blankLine);
  con.setColour(colour::Error);

  switch (c) {
    case Case::Printer: printerFailure(p, job);
    case Case::NotFound: fileNotFound(p, job);
    case Case::BadName: badFileName(p, job);
    case Case::DiskFull: diskFull(p, job);
    case Case::Repair: repairPosition(p, job);
    case Case::NoRoom: return noRoom(p, job);
    case Case::DeviceUnavailable: deviceUnavailable(p, job);
    case Case::Other: return otherFailure(p, job, number, entry);
  }
  return ErrorAction::Continue;
}

}  // namespace qp
