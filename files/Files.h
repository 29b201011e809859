#pragma once
// Saving, renaming, loading, the directory listing, the error trap and the
// emergency copy, by the file each lives in.
#include <string>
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

// ---- files/emergencySave.cpp
// Writes the document to NAME.save beside its file (or a numbered one, or
// quilpen.PID.save when it has no name) when the program must stop at once.
// Returns the path written, "" when there is no text to keep.
std::string emergencySave(Program& p);
// The document as it stands now is what its file holds (after a load or a
// save): an emergency copy is made only of a document that changed since.
void keepDocumentState(Program& p);
bool documentChanged(Program& p);

}  // namespace qp
