// Printing a full document (392 lines) through the default printer, the
// spool folder: the job's bytes through printLine and the printer stream,
// the raw .prn written, and the .pdf rendered beside it by quilpen-pdf, a
// process started for each job. Goal: under 200 ms.
//
// Given a CUPS destination, the same document is also printed there (the
// PDF rendered and handed to the scheduler, job accepted), in the same run,
// with the ratio to the spool folder. Goal: under 300 ms.
//
//   build/bench/bench_print_pdf [runs] [cups:NAME]   (default 20; the spool folder is a temp folder)
//   sh bench/print_cups.sh                           (a private scheduler, then the above)
//
// The first run includes reading the font cache from a cold disk; the others
// show the steady cost of a job (each one a new quilpen-pdf).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/Cp437.h"
#include "console/HeadlessBackend.h"
#include "console/devices/PrinterSinks.h"
#include "editor/Editor.h"
#include "print/Printing.h"
#include "shell/Shell.h"

using namespace qp;
namespace fs = std::filesystem;

namespace {

// A letter-like line of about 70 characters, every fifth with an italic word.
std::string textLine(int i) {
  std::string s = "Line " + std::to_string(i) + " of the report, with words that wrap at the right margin";
  if (i % 5 == 0) s = "Line " + std::to_string(i) + " names a [book title] and goes on to the margin";
  return s;
}

double ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::string tmpl = (fs::temp_directory_path() / "quilpen-bench-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path root = buf.data();
  fs::create_directories(root / "C");
  Disk::Drives drives;
  drives.folder[2] = root / "C";
  drives.current = root / "C";

  const char* cups = argc > 2 ? argv[2] : nullptr;
  std::vector<const char*> settings{nullptr};  // the default: the spool folder
  if (cups) settings.push_back(cups);
  double spoolMedian = 0;
  int failures = 0;
  for (const char* setting : settings) {
    auto printer = openPrinter(setting, root / "printer");
#ifdef QUILPEN_PDF_BINARY
    // The renderer of this build tree (the program looks beside itself, and
    // this benchmark is not where the editor is).
    if (auto* spool = dynamic_cast<SpoolPrinter*>(printer.get())) spool->renderer = QUILPEN_PDF_BINARY;
#endif
    HeadlessBackend backend;
    Disk disk(drives);
    Console con(backend, disk, *printer);
    Program p(con);
    initialise(p);
    for (int i = 1; i <= MaxLines; ++i) p.lines.set(i, fromUtf8(textLine(i)));
    p.lineCount = MaxLines;
    p.fileName = U"REPORT.TXT";
    refreshAllLines(p);

    struct Style {
      int choice;
      const char* name;
    };
    for (Style style : {Style{1, "PICA, 7 pages"}, Style{3, "DOUBLE SPACE PICA, 14 pages"}}) {
      std::vector<double> times;
      std::string note;
      for (int r = 0; r < runs; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        note = printDocument(p, style.choice, true);
        times.push_back(ms(std::chrono::steady_clock::now() - t0));
        if (setting && note.compare(0, 8, "Sent to ") != 0) ++failures;
      }
      double first = times.front();
      std::sort(times.begin() + (runs > 1 ? 1 : 0), times.end());
      double median = runs > 1 ? times[1 + (runs - 1) / 2] : first;
      double worst = times.back();
      std::printf("print %d lines to %s (%s): first %.1f ms, then median %.1f ms, max %.1f ms over %d runs",
                  p.lineCount, setting ? setting : "the spool folder", style.name, first, median, worst,
                  runs);
      if (!setting && style.choice == 1) spoolMedian = median;
      if (setting && style.choice == 1 && spoolMedian > 0)
        std::printf("; %.2fx the spool folder", median / spoolMedian);
      std::printf("\n  %s\n", note.c_str());
    }
  }
  if (failures) std::printf("  %d jobs were not accepted\n", failures);
  std::uintmax_t pdfBytes = 0, files = 0;
  for (const auto& e : fs::directory_iterator(root / "printer")) {
    ++files;
    if (e.path().extension() == ".pdf") pdfBytes = std::max(pdfBytes, fs::file_size(e.path()));
  }
  std::printf("  %ju files in the spool folder; largest PDF %ju bytes\n", files, pdfBytes);
  fs::remove_all(root);
  return 0;
}
