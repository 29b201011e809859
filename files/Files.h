#pragma once
// Saving, renaming, loading, the directory listing, the error trap and the
// emergency copy, by the file each lives in.
#include <string>
#include <string_view>
#include <vector>

#include "program/Program.h"

namespace qp {

// ---- files/save.cpp, files/rename.cpp, files/namePrompt.cpp
void saveFile(Program& p);
// The records F2 writes for the document's first `count` lines, in its
// file's form (FileForm's fileRecords), a Ctrl-Z last where the file had one.
std::vector<FileLine> documentRecords(Program& p, int count);
void renameFile(Program& p);
void namePrompt(Program& p);

// ---- files/load.cpp, files/listing.cpp, files/errorTrap.cpp
void loadFile(Program& p);
// GET A FILE with `name` as the entry: reads it and goes on to the edit set-up.
void loadNamedFile(Program& p, const std::string& name);
void readNamedFile(Program& p);  // GET A FILE's steps after the entry
void listFiles(Program& p);
ErrorAction errorTrap(Program& p, int number);

// ---- files/export.cpp
// Ctrl+E: asks for a name (the document's, with .odt) and writes the
// document there, in the form its extension names, by quilpen-export.
void exportDocument(Program& p);

// ---- files/emergencySave.cpp
// Writes the document to NAME.save beside its file (or a numbered one, or
// quilpen.PID.save when it has no name) when the program must stop at once.
// Returns the path written, "" when there is no text to keep.
std::string emergencySave(Program& p);
// The document as it stands now is what its file holds (after a load or a
// save): an emergency copy is made only of a document that changed since.
void keepDocumentState(Program& p);
bool documentChanged(Program& p);

// ---- files/recovery.cpp
// Puts the recovery copies to work (after start-up's first steps).
void startRecovery(Program& p);
// While the program waits for a key: brings the copy up to date when it is
// due. Returns when it is due next (-1: not before the text changes).
long long recoveryIdle(Program& p, long long nowMs);
// The document is about to be dropped (the main menu, GET A FILE, WRITE,
// restart, the end): unsaved text is kept aside, the copy and lock go.
void documentClosing(Program& p);
// The document is what its file holds (loaded or saved): no copy, the
// file's version noted, the file locked.
void documentOnDisk(Program& p);
// F3 gave the document another name: the lock goes with it.
void documentRenamed(Program& p);
// A new document has its name (WRITE, or a name with no file on the command
// line): whether a file stands there is noted, so that a save over one that
// another program makes meanwhile asks first.
void documentNamed(Program& p);
// Before fileName is opened: the second-Quilpen question (N re-enters the
// screen the open began from) and the offer of a copy left behind. True
// when the copy's text was taken (the caller goes on to the edit set-up).
bool openGuard(Program& p);
// Before a save replaces the file: false when another program changed the
// file since it was read or saved, or made it since a new document was
// named, and the user says N.
bool confirmReplace(Program& p);
// Before a save writes over the file under fileName: a version of it that
// is not the document's own (another file of that name, or another
// program's) is kept aside as dropped text is.
void keepReplacedVersion(Program& p);
struct RecoveryListing {
  std::string path, shown, name, firstLine;
  std::string folder;     // where the text's file is; "" for one with no name
  bool aside = false;     // set aside (dropped, or replaced), not left by a run that ended
  bool replaced = false;  // a file's version that a save replaced
  bool damaged = false;   // a copy that cannot be read: only its path is known
  // It names lines of its file, which changed since: it cannot be restored
  // (the file as it was is gone).
  bool fileChanged = false;
};
// Every copy no running Quilpen holds, newest first (as --recover numbers them).
std::vector<RecoveryListing> listRecoveryCopies(StateFolder& folder);
// The document becomes the copy at `path`, as unsaved changes.
bool openRecoveryCopy(Program& p, const std::string& path);
// The terminal hung up or the program was told to stop: the unsaved text
// goes to the recovery copy the next open offers. False, with why, when the
// state folder cannot take it (the caller writes NAME.save instead).
bool keepForNextOpen(Program& p, std::string& why);
// The line said on leaving when this run kept dropped text aside ("" if none).
std::string keptAsideNote(Program& p);

}  // namespace qp
