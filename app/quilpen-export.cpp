// quilpen-export: a Quilpen document as a word processor's file. `quilpen
// --export IN OUT` runs it, and the editor's Ctrl+E runs it with the
// document on its standard input. The form is OUT's extension: .odt,
// .docx, .html, .md or .txt; `-` as OUT writes text to standard output
// (or HTML or Markdown, as --form says).
//
// OUT is written whole or not at all: the file is made under a temporary
// name beside it and takes its place only once it is complete and on the
// disk, so a failure leaves an existing OUT as it was and a new one unmade.
//
// Exit status: 0 done; 2 a bad argument, an unreadable IN or an unwritable
// OUT, said in one line on standard error.
#include <fcntl.h>
#include <paper.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/paper.h"
#include "console/Errors.h"
#include "console/FileForm.h"
#include "console/Posix.h"
#include "console/Utf8.h"
#include "console/devices/Disk.h"
#include "editor/lineBreak.h"
#include "print/export/Export.h"
#include "program/Program.h"

namespace fs = std::filesystem;
using namespace qp::exporting;

namespace {

constexpr int Failed = 2;

std::string me = "quilpen-export";

int fail(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", me.c_str(), why.c_str());
  return Failed;
}

const char* const Usage =
    "usage: quilpen-export [--title TEXT] [--form FORM] IN OUT\n"
    "       quilpen-export --document L R [--title TEXT] [--form FORM] - OUT\n"
    "       (quilpen --export takes the same arguments)\n";

void help() {
  std::printf(
      "%s"
      "Writes a Quilpen document as OpenDocument Text, Office Open XML, HTML,\n"
      "Markdown or text, chosen by OUT's extension (.odt, .docx, .html, .md, .txt).\n"
      "\n"
      "  IN               the document, read as Quilpen reads a file (its own\n"
      "                   encoding and line ends, the first 392 lines)\n"
      "  OUT              the file to write, whole or not at all; - writes text to\n"
      "                   standard output (or HTML or Markdown, as --form says)\n"
      "  --title TEXT     the title kept in the file (default: IN's name)\n"
      "  --form FORM      odt, docx, html, md or txt, whatever OUT's extension\n"
      "  --document L R   standard input holds the document's lines (UTF-8, each\n"
      "                   ending in LF), written between the margins L and R\n"
      "\n"
      "The page is the system's paper (A4, or Letter where the paper is a US\n"
      "size) with one-inch margins. Exit status: 0 done, 2 a bad argument or a\n"
      "file that could not be read or written.\n",
      Usage);
}

std::string errnoText(int e) { return std::strerror(e); }

// The lines of a file read as Quilpen loads one: its own form, at most 392
// lines. False, with why, when it cannot be read.
bool readAsLoaded(const std::string& name, std::vector<std::u32string>& lines, bool& cut, std::string& why) {
  qp::Disk disk(qp::Disk::fromEnvironment());
  qp::InputShape shape;
  int e = disk.openInput(name);
  if (!e) e = disk.inspect(qp::MaxLines, shape);
  if (!e) {
    // A folder opens on some systems; it is no document.
    fs::path path;
    std::error_code ec;
    if (disk.resolve(name, path) == 0 && fs::is_directory(path, ec)) e = qp::err::PathAccess;
  }
  if (e) {
    disk.abort();
    why = qp::errorName(e);
    return false;
  }
  const qp::FileForm form = qp::formFound(shape);
  while (lines.size() < static_cast<size_t>(qp::MaxLines) && !disk.endOfFile()) {
    std::string bytes;
    if ((e = disk.readLine(bytes))) {
      disk.abort();
      why = qp::errorName(e);
      return false;
    }
    std::u32string text = qp::decodeLine(form, bytes);
    if (form.encoding == qp::FileForm::Encoding::Utf8)
      if (auto composed = qp::composedBytes(bytes, text)) text = qp::fromUtf8(*composed);
    lines.push_back(std::move(text));
  }
  disk.abort();
  cut = shape.cut;
  return true;
}

// The editor's document on standard input: UTF-8 lines, each ending in LF.
bool readDocument(std::vector<std::u32string>& lines, std::string& why) {
  std::string all, chunk(1 << 16, '\0');
  for (;;) {
    ssize_t n = ::read(0, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = errnoText(errno);
      return false;
    }
    if (n == 0) break;
    all.append(chunk.data(), static_cast<size_t>(n));
  }
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    lines.push_back(qp::fromUtf8(std::string_view(all).substr(at, end - at)));
    at = end + 1;
  }
  return true;
}

// Where the file goes: through a symbolic link, to the file it names.
std::string targetOf(const std::string& out) {
  std::error_code ec;
  if (fs::is_symlink(out, ec)) {
    fs::path to = fs::weakly_canonical(out, ec);
    if (!ec) return to.string();
  }
  return out;
}

// Writes OUT whole or not at all: `make` fills a new file at the temporary
// path it is given, which then takes OUT's place. False, with why.
template <typename Make>
bool writeWhole(const std::string& out, Make make, std::string& why) {
  const std::string target = targetOf(out);
  struct stat st {};
  std::optional<mode_t> mode;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = errnoText(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      why = "not a regular file";
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) {
      why = errnoText(errno);
      return false;
    }
    mode = st.st_mode & 07777;
  }
  if (!mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  fs::path folder = fs::path(target).parent_path();
  if (folder.empty()) folder = ".";
  std::string temp = (folder / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    why = errnoText(errno);
    return false;
  }
  auto dropped = [&](const std::string& reason) {
    why = reason;
    ::unlink(temp.c_str());
    return false;
  };
  if (::fchmod(fd, *mode) != 0) {
    int e = errno;
    ::close(fd);
    return dropped(errnoText(e));
  }
  std::string error;
  if (!make(fd, temp, error)) {
    ::close(fd);
    return dropped(error);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return dropped(errnoText(errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) return dropped(errnoText(errno));
  return true;
}

bool writeBytes(int fd, const std::string& bytes, std::string& why) {
  if (int e = qp::posix::writeAll(fd, bytes)) {
    why = errnoText(e);
    return false;
  }
  return true;
}

std::string baseName(const std::string& name) {
  const size_t at = name.find_last_of("/\\:");
  return at == std::string::npos ? name : name.substr(at + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] && *argv[0]) me = baseName(argv[0]);
  std::optional<std::string> title, formName;
  std::optional<std::pair<int, int>> margins;
  std::vector<std::string> files;
  auto usage = [](const std::string& why) {
    fail(why);
    std::fputs(Usage, stderr);
    return Failed;
  };
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (optionsEnd || a == "-" || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      help();
      return 0;
    } else if (a == "--version") {
      std::printf("quilpen-export %s\n", QUILPEN_VERSION);
      return 0;
    } else if (a == "--title" || a == "--form") {
      if (i + 1 >= argc) return usage(a + " needs a value");
      (a == "--title" ? title : formName) = argv[++i];
    } else if (a == "--document") {
      if (i + 2 >= argc) return usage("--document needs the margins L and R");
      char *e1 = nullptr, *e2 = nullptr;
      const long l = std::strtol(argv[i + 1], &e1, 10), r = std::strtol(argv[i + 2], &e2, 10);
      if (*e1 || *e2 || l < 1 || r < l || r > 100000) return usage("--document needs the margins L and R");
      margins = {static_cast<int>(l), static_cast<int>(r)};
      i += 2;
    } else {
      return usage("unknown option " + a);
    }
  }
  if (files.size() != 2)
    return usage(files.size() < 2 ? "IN and OUT are needed" : "only IN and OUT are taken");
  const std::string& in = files[0];
  const std::string& out = files[1];

  // Standard output takes text unless --form names HTML or Markdown.
  std::optional<Form> form = formOf(formName ? "." + *formName : out == "-" ? ".txt" : out);
  if (!form) {
    if (formName) return fail("unknown form " + *formName + " (odt, docx, html, md or txt)");
    return fail("cannot write " + out + ": unknown extension (.odt, .docx, .html, .md or .txt)");
  }
  if (out == "-" && !textForm(*form))
    return fail("an ODT or DOCX archive goes to a file, not to standard output");

  std::vector<std::u32string> lines;
  int L = 0, R = 0;
  std::string why;
  if (margins) {
    if (in != "-") return usage("--document reads standard input: IN must be -");
    if (!readDocument(lines, why)) return fail("cannot read the document: " + why);
    L = margins->first;
    R = margins->second;
  } else {
    bool cut = false;
    if (!readAsLoaded(in, lines, cut, why)) return fail("cannot read " + in + ": " + why);
    if (cut) std::fprintf(stderr, "%s: only the first 392 lines of %s were read\n", me.c_str(), in.c_str());
    // The margins the file gets when it is loaded.
    int longest = 0;
    for (const auto& line : lines) longest = std::max(longest, qp::rtrimLength(line));
    const qp::LoadedMargins m = qp::loadedMargins(longest - 1);
    L = m.left;
    R = m.right;
  }

  Document doc;
  doc.paragraphs = paragraphsOf(lines, L, R);
  doc.title = title ? *title : baseName(in);
  paperinit();
  doc.page.letter = qp::usPaper(qp::systemSheet().name);
  paperdone();

  if (*form == Form::Odt || *form == Form::Docx) {
    const std::vector<Member> parts = *form == Form::Odt ? odtParts(doc) : docxParts(doc);
    auto make = [&parts](int, const std::string& temp, std::string& error) {
      return writeArchive(temp, parts, error);
    };
    if (!writeWhole(out, make, why)) return fail("cannot write " + out + ": " + why);
    return 0;
  }
  const std::string bytes = *form == Form::Html       ? html(doc)
                            : *form == Form::Markdown ? markdown(doc)
                                                      : text(doc);
  if (out == "-") {
    if (!writeBytes(1, bytes, why)) return fail("cannot write to standard output: " + why);
    return 0;
  }
  auto make = [&bytes](int fd, const std::string&, std::string& error) {
    return writeBytes(fd, bytes, error);
  };
  if (!writeWhole(out, make, why)) return fail("cannot write " + out + ": " + why);
  return 0;
}
