// Printing the document for the printer menu: the job's set-up codes, the
// lines through printLine, the page breaks and the page numbers.
#include <cmath>

#include "console/Cp437.h"
#include "editor/Editor.h"
#include "print/Print.h"
#include "print/Printing.h"

namespace qp {

using namespace std::string_view_literals;

namespace {

// ESC/P pitch: ESC P is 10 cpi, SI condensed (17.14 cpi), DC2 cancels it,
// ESC W 1 / ESC W 0 double width on and off.
constexpr std::string_view Pica = "\x1bP\x12\x1bW\0"sv;
constexpr std::string_view Condensed = "\x1bP\x0f\x1bW\x01"sv;   // double width: 8.57 cpi
constexpr std::string_view DoubleSize = "\x1bP\x12\x1bW\x01"sv;  // 5 cpi

const PrintStyle Styles[5] = {
    {"", Pica, LinesPerPage, 1, 80},              // 1. PICA
    {"ITAL", Pica, LinesPerPage, 1, 80},          // 2. ALL text in ITALICS.
    {"DblSpace", Pica, LinesPerPage / 2, 2, 80},  // 3. DOUBLE SPACE PICA
    {"", DoubleSize, 32, 1, 40},                  // 4. DOUBLE SIZE
    {"", Condensed, LinesPerPage, 1, 68},         // 5. 8.5 CPI
};

// A page of 66 lines (11 inches at 6 lines an inch): three empty lines at
// the top, up to 56 printer lines of text, and, when pages are numbered, an
// empty line and the number below them.
constexpr int TopLines = 3;
constexpr int BodyLines = LinesPerPage;

}  // namespace

const PrintStyle& printStyle(int choice) {
  if (choice < 1 || choice > 5) choice = 1;
  return Styles[choice - 1];
}

int pagesFor(int lines, int perPage) {
  float q = static_cast<float>(lines) / static_cast<float>(perPage);
  float whole = std::floor(q);
  if (q == whole) return static_cast<int>(q);
  if (q >= 1) return static_cast<int>(whole) + 1;
  return 1;
}

PrintJob::PrintJob(Program& p, const JobInfo& info) : p_(p) { p.con.printer().beginJob(info); }

std::string documentTitle(const Program& p) { return p.fileName.empty() ? "Quilpen" : toUtf8(p.fileName); }

PrintJob::~PrintJob() {
  if (finished_) return;
  try {
    keepNote(p_, p_.con.printer().endJob());
  } catch (...) {
    // Unwinding already: a sink that cannot close its job has nothing more to say.
  }
}

std::string PrintJob::finish() {
  finished_ = true;
  std::string note = p_.con.printerEndJob();
  if (int e = p_.con.printer().jobError()) {
    // The sink learnt of the failure only now, and kept the job elsewhere:
    // the error trap reports the printer, then says why and where.
    p_.con.setPrinterNote(note);
    p_.con.raise(e);
    p_.con.takePrinterNote();
    return {};
  }
  return note;
}

std::string printDocument(Program& p, int choice, bool numberPages) {
  Console& con = p.con;
  const PrintStyle& style = printStyle(choice);
  const std::u32string& esc = p.escChar;
  p.printMode = style.printMode;

  PrintJob job(p, {documentTitle(p), false});
  con.printerWrite(esc + U"@");
  con.printerWrite(esc + U"2");
  con.printerWrite(esc + U"C" + static_cast<char32_t>(66));
  con.printerWrite(style.pitch);
  // The codes used columns of the printer's count; the first line starts afresh.
  con.printerWrite(p.crChar);

  // A page takes up to the style's count of document lines, and never more
  // than BodyLines printer lines: a line the printer splits, and the empty
  // line of double spacing, count as what they are.
  const int savedLine = p.currentLine;
  int page = 0, onPage = 0, used = 0;
  auto endPage = [&] {
    if (numberPages) {
      for (; used <= BodyLines; ++used) con.printerWrite("", Ending::LineEnd);
      con.printerTab(style.columns / 2);
      con.printerWrite(std::to_string(page) + ".", Ending::LineEnd);
    }
    con.printerWrite(p.formFeed);
    onPage = used = 0;
  };
  for (int i = 1; i <= p.lineCount; ++i) {
    p.currentLine = i;
    const int need = con.printerLinesOf([&] { printLine(p); }, style.columns);
    if (onPage > 0 && (onPage == style.linesPerPage || used + need > BodyLines)) endPage();
    if (onPage == 0) {
      ++page;
      for (int k = 0; k < TopLines; ++k) con.printerWrite("", Ending::LineEnd);
    }
    printLine(p);
    ++onPage;
    used += need;
  }
  if (onPage > 0) endPage();
  p.currentLine = savedLine;

  // Leave the printer as the next job expects to find it.
  con.printerWrite(esc + U"5");
  con.printerWrite(esc + U"W" + U'\0');
  con.printerWrite("\x12");
  con.printerWrite(p.crChar);
  return job.finish();
}

}  // namespace qp
