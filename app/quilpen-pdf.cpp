// quilpen-pdf: renders a raw printer job (the bytes Quilpen sends to the
// printer, as kept in its spool folder) to a PDF file, and with --cups hands
// that PDF to CUPS. Quilpen runs it when a job ends; what it writes (its
// first line) is what the user is told.
//
// It streams: the job is read a piece at a time and each page is drawn and
// written when it is ejected, so a job of any size takes the memory of one
// page.
//
// Exit status: 0 done; 1 no PDF (unreadable input, unwritable output); 2 a
// bad argument; 3 the PDF was cut short at a limit (said on standard error);
// 4 the PDF was made but CUPS did not take it.
#include <cups/cups.h>
#include <fcntl.h>
#include <paper.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/paper.h"
#include "console/Cp437.h"
#include "print/pdf/PdfRender.h"

// Built with AddressSanitizer: gcc says so with __SANITIZE_ADDRESS__, clang
// with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUILPEN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILPEN_ASAN 1
#endif
#endif
#if defined(QUILPEN_ASAN)
// Font libraries keep caches for the life of the process; they are not ours
// to free. (The sanitizer builds run this as the spool folder's renderer.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libglib\nleak:libgobject\nleak:libharfbuzz\n"
         "leak:libfreetype\nleak:libpixman\nleak:libcups\nleak:libgnutls\nleak:libavahi\n";
}
#endif

using qp::Sheet;
using qp::sheetNamed;
using qp::systemSheet;
using qp::usPaper;

namespace {

constexpr int Failed = 1, BadArgument = 2, CutShort = 3, NotSent = 4;

const char* const Usage =
    "usage: quilpen-pdf [--paper NAME] [--envelope] [--title TEXT] [--cups[=DESTINATION]] IN OUT\n";

int usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "quilpen-pdf: %s\n", why.c_str());
  std::fputs(Usage, stderr);
  return BadArgument;
}

void help() {
  std::printf(
      "%s"
      "Renders the ESC/P bytes of a Quilpen print job to a PDF.\n"
      "\n"
      "  IN                the job's bytes; - reads standard input\n"
      "  OUT               the PDF; - writes standard output\n"
      "  --paper NAME      the sheet: a4, letter, legal, a5, ... (default: the\n"
      "                    system's paper, from PAPERSIZE or /etc/papersize)\n"
      "  --envelope        an envelope, landscape: DL where the paper is metric,\n"
      "                    No. 10 where it is a US size\n"
      "  --title TEXT      the PDF's title, and the CUPS job's\n"
      "  --cups[=DEST]     then send the PDF to CUPS: DEST, or the default\n"
      "                    destination (OUT must be a file)\n"
      "\n"
      "The form is 66 lines at 6 lines an inch from the top of the sheet, the\n"
      "printable line 8 inches from a quarter inch in. Exit status: 0 done,\n"
      "1 no PDF, 2 bad arguments, 3 the PDF was cut short at a limit, 4 the PDF\n"
      "was made but CUPS did not take it.\n",
      Usage);
}

// The envelope that goes with a paper size, landscape (the long edge across,
// as a printer feeds it): No. 10 (4 1/8 x 9 1/2 in) with the US sizes, DL
// (110 x 220 mm) with the rest.
Sheet envelopeFor(const Sheet& paper) {
  if (usPaper(paper.name)) return {"No. 10 envelope", 9.5 * 72, 4.125 * 72};
  return {"DL envelope", 220 / 25.4 * 72, 110 / 25.4 * 72};
}

// The input's modification time, so that the same job always gives the same bytes.
std::string dateOf(const struct stat& st, bool isFile) {
  std::time_t t = isFile ? st.st_mtime : 0;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

class FdSource : public qp::pdf::ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd), buf_(1 << 16) {}
  std::string_view read() override {
    for (;;) {
      ssize_t n = ::read(fd_, buf_.data(), buf_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        return {};
      }
      return {buf_.data(), static_cast<size_t>(n)};
    }
  }
  int error = 0;

 private:
  int fd_;
  std::vector<char> buf_;
};

// Hands the PDF to CUPS. The job number, or 0 with CUPS's own words in `why`.
int sendToCups(const std::string& destination, const std::string& pdf, const std::string& title,
               std::string& name, std::string& why) {
  // Connected first: with no scheduler to talk to, CUPS's lookups only say
  // that the printer does not exist.
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) {
    why = std::string("no scheduler at ") + cupsServer() + ": " + cupsLastErrorString();
    return 0;
  }
  cups_dest_t* dest = cupsGetNamedDest(http, destination.empty() ? nullptr : destination.c_str(), nullptr);
  if (!dest) {
    why = cupsLastErrorString();
    if (why.empty() || cupsLastError() == IPP_STATUS_OK)
      why = destination.empty() ? "No default destination." : "The printer or class does not exist.";
    httpClose(http);
    return 0;
  }
  name = dest->name;
  cups_option_t* options = nullptr;
  int count = cupsAddOption("document-format", CUPS_FORMAT_PDF, 0, &options);
  int job = cupsPrintFile2(http, dest->name, pdf.c_str(), title.c_str(), count, options);
  if (job == 0) why = cupsLastErrorString();
  cupsFreeOptions(count, options);
  cupsFreeDests(1, dest);
  httpClose(http);
  return job;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> paperName, title, cups;
  bool envelope = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      help();
      return 0;
    }
    if (a == "--version") {
      std::printf("quilpen-pdf %s\n", QUILPEN_VERSION);
      return 0;
    }
    if (a == "--envelope") {
      envelope = true;
    } else if (a == "--paper" || a == "--title") {
      if (i + 1 >= argc) return usage(a + " needs a value");
      (a == "--paper" ? paperName : title) = argv[++i];
    } else if (a.compare(0, 8, "--paper=") == 0) {
      paperName = a.substr(8);
    } else if (a.compare(0, 8, "--title=") == 0) {
      title = a.substr(8);
    } else if (a == "--cups") {
      cups = "";
    } else if (a.compare(0, 7, "--cups=") == 0) {
      cups = a.substr(7);
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2)
    return usage(files.size() < 2 ? "IN and OUT are needed" : "only IN and OUT are taken");
  const std::string& in = files[0];
  const std::string& out = files[1];
  if (cups && out == "-") return usage("--cups sends a file: OUT cannot be -");

  paperinit();
  Sheet paper;
  if (paperName) {
    auto s = sheetNamed(*paperName);
    if (!s) {
      paperdone();
      return usage("unknown paper " + *paperName);
    }
    paper = *s;
  } else {
    paper = systemSheet();
  }
  paperdone();
  const Sheet sheet = envelope ? envelopeFor(paper) : paper;

  // The input: a file that can be read, not a folder.
  int fd = 0;
  struct stat st {};
  if (in != "-") {
    fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "quilpen-pdf: cannot read %s: %s\n", in.c_str(), std::strerror(errno));
      return Failed;
    }
  }
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "quilpen-pdf: cannot read %s: %s\n", in.c_str(), std::strerror(EISDIR));
    return Failed;
  }

  qp::pdf::RenderOptions options;
  options.toUnicode = qp::cp437ToUnicode;
  options.createDate = dateOf(st, in != "-" && S_ISREG(st.st_mode));
  options.pageWidth = sheet.width;
  options.pageHeight = sheet.height;
  // The job's name, not its folder: the title is shown to whoever gets the PDF.
  options.title = title       ? *title
                  : in == "-" ? std::string("Quilpen")
                              : "Quilpen " + std::filesystem::path(in).stem().string();

  qp::pdf::PdfWriter writer(out, options);
  if (!writer.ok()) {
    std::fprintf(stderr, "quilpen-pdf: cannot write %s: %s\n", out.c_str(), writer.error().c_str());
    return Failed;
  }
  FdSource source(fd);
  qp::pdf::Limits limits;
  limits.maxPages = std::numeric_limits<size_t>::max();
  limits.maxCells = std::numeric_limits<size_t>::max();
  qp::pdf::StreamEnd end =
      qp::pdf::interpretStream(source, limits, [&](qp::pdf::Page& page) { return writer.page(page); });
  bool written = writer.finish();
  auto failed = [&](const std::string& why) {
    std::fprintf(stderr, "quilpen-pdf: %s\n", why.c_str());
    // Half a PDF is worse than none; a device or pipe is left as it is.
    if (writer.removable()) ::unlink(out.c_str());
    return Failed;
  };
  if (source.error) return failed("cannot read " + in + ": " + std::strerror(source.error));
  if (!written) return failed("cannot write " + out + ": " + writer.error());
  if (end.truncated) {
    std::fprintf(stderr, "quilpen-pdf: the PDF stops at page %zu: the job has %s\n", end.pages,
                 end.limit.c_str());
    return CutShort;
  }

  if (cups) {
    std::string name, why;
    int job = sendToCups(*cups, out, options.title, name, why);
    if (!job) {
      std::fprintf(stderr, "quilpen-pdf: CUPS: %s\n", why.c_str());
      return NotSent;
    }
    std::printf("Sent to %s, job %d\n", name.c_str(), job);
  }
  return 0;
}
