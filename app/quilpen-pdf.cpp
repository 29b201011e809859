// quilpen-pdf: renders a raw printer job (the bytes Quilpen sends to the
// printer, as kept in its spool folder) to a PDF file. Quilpen runs it when
// a job in the spool folder ends, as `quilpen-pdf JOB.prn JOB.pdf`; what it
// writes to standard error (its first line) is what the user is told when
// no PDF was made.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console/Cp437.h"
#include "print/pdf/PdfRender.h"

#if defined(__SANITIZE_ADDRESS__)
// Font libraries keep caches for the life of the process; they are not ours
// to free. (The sanitizer builds run this as the spool folder's renderer.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libglib\nleak:libgobject\nleak:libharfbuzz\n"
         "leak:libfreetype\nleak:libpixman\n";
}
#endif

namespace {

int usage() {
  std::fprintf(stderr, "usage: quilpen-pdf IN.prn OUT.pdf   (IN may be - for standard input)\n");
  return 2;
}

// The input's modification time, so that the same job always gives the same bytes.
std::string dateOf(const char* path) {
  struct stat st {};
  std::time_t t = 0;
  if (std::strcmp(path, "-") != 0 && stat(path, &st) == 0) t = st.st_mtime;
  std::tm tm {};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::printf("usage: quilpen-pdf IN.prn OUT.pdf\n"
                "Renders the ESC/P bytes of a Quilpen print job to a PDF of US Letter pages.\n");
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("quilpen-pdf %s\n", QUILPEN_VERSION);
    return 0;
  }
  if (argc != 3) return usage();

  std::stringstream bytes;
  if (!std::strcmp(argv[1], "-")) {
    bytes << std::cin.rdbuf();
  } else {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "quilpen-pdf: cannot read %s: %s\n", argv[1], std::strerror(errno));
      return 1;
    }
    bytes << in.rdbuf();
  }

  qp::pdf::RenderOptions options;
  options.toUnicode = qp::cp437ToUnicode;
  options.createDate = dateOf(argv[1]);
  // The job's name, not its folder: the title is shown to whoever gets the PDF.
  options.title = std::strcmp(argv[1], "-") == 0 ? std::string("Quilpen")
                                                 : "Quilpen " + std::filesystem::path(argv[1]).stem().string();
  std::string error;
  if (!qp::pdf::renderStreamToPdf(bytes.str(), argv[2], options, error)) {
    std::fprintf(stderr, "quilpen-pdf: cannot write %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
