#pragma once
// What the printing screens share: one print job at a time, the document
// print itself, and the page arithmetic the printer menu shows.
#include <string>
#include <string_view>

#include "program/Program.h"

namespace qp {

// One job on the printer port, from its first byte to its end. A job cut
// short by a transfer (a printer failure, a function key that hands over)
// is still ended, so that a spool sink closes its file and nothing sent is
// lost; the note of such a job is kept for the editor's row 25.
class PrintJob {
 public:
  PrintJob(Program& p, const JobInfo& info);
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
  ~PrintJob();
  // The job is complete: the sink's note for the user ("Printed to ...").
  // A sink that failed with the job raises its printer error here.
  std::string finish();

 private:
  Program& p_;
  bool finished_ = false;
};

// The five print styles of the printer menu, by their keys 1 to 5.
struct PrintStyle {
  const char* printMode;   // what printLine is told
  std::string_view pitch;  // ESC/P pitch codes sent after the reset
  int linesPerPage;        // document lines per printed page
  int lineSpacing;         // printer lines per document line
  int columns;             // characters across the printable 8 inches
};
const PrintStyle& printStyle(int choice);

// The pages a document of `lines` lines fills at `perPage` lines a page, the
// way the printer menu counts them (single precision, as shown).
int pagesFor(int lines, int perPage);

// Prints the whole document in the style of choice 1..5; with page numbers
// at the foot of each page when asked. Returns the sink's note.
std::string printDocument(Program& p, int choice, bool numberPages);

// The title a job of the current document goes by: the file's name.
std::string documentTitle(const Program& p);

// A print job's note on row 25 of the printer menu's screen, for a moment
// (until a key pressed while it shows), then the row blanked again; a note
// of two lines shows them one after the other. Nothing is shown for an
// empty note.
void showPrinterNote(Program& p, const std::string& note);

}  // namespace qp
