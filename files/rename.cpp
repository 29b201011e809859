// Renaming: F3. Only fileName changes; the next save writes under the new
// name, and a file saved under the old one stays on disk as it was.
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"

namespace qp {

void renameFile(Program& p) {
  Console& con = p.con;
  const int keptRow = p.cursorRow, keptCol = p.cursorCol;

  con.setViewport(1, 1);
  con.locate(1, 1);
  con.write(p.blankLine);
  con.setColour(colour::Heading);
  con.locate(1, 1, true);
  const std::u32string previousFileName = p.fileName;
  con.write("File is ");
  con.write(p.fileName);
  con.write("   ENTER a new name... ");
  p.fileName = con.readLine("");
  if (p.fileName.empty() || p.fileName == U"\r") p.fileName = previousFileName;
  // A document that had no name gets a new file's form with its first one.
  if (previousFileName.empty() && !p.fileName.empty()) p.fileForm = p.newFileForm;
  if (p.fileName != previousFileName) documentRenamed(p);

  con.resetViewport();
  con.clear();
  con.setColour(colour::Text);
  redrawScreen(p);

  con.locate(keptRow, keptCol, true);
  p.cursorRow = keptRow;
  p.cursorCol = keptCol;
  handOverToEditor(p);
  // The editor gave control back (only from beyond the last line).
  toMiscMenu(p);
}

}  // namespace qp
