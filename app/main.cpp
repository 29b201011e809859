// quilpen: the program on a real terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/Console.h"
#include "console/Posix.h"
#include "console/Utf8.h"
#include "console/devices/Exporter.h"
#include "console/devices/PrinterSinks.h"
#include "console/terminal/TerminalBackend.h"
#include "editor/Editor.h"
#include "files/Files.h"
#include "program/Flow.h"
#include "shell/Shell.h"

namespace {

std::string shellProgram() {
  for (const char* var : {"COMSPEC", "SHELL"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "/bin/sh";
}

// QUILPEN_UNDO_STEPS: how many steps Ctrl+Z can take back (0 keeps none).
size_t undoStepsFromEnvironment(std::string& complaint) {
  const char* v = std::getenv("QUILPEN_UNDO_STEPS");
  if (!v || !*v) return qp::History::DefaultSteps;
  char* end = nullptr;
  errno = 0;
  const unsigned long n = std::strtoul(v, &end, 10);
  if (*end != '\0' || errno != 0 || v[0] == '-' || n > 1000000) {
    complaint =
        std::string("QUILPEN_UNDO_STEPS=") + v + " is not a number of steps from 0 to 1000000; 1000 are kept";
    return qp::History::DefaultSteps;
  }
  return n;
}

const char* const kUsage =
    "usage: quilpen [FILE] | --recover [N] | --export IN OUT   (quilpen --help tells more)\n";

const char* const kHelp =
    "usage: quilpen [FILE] | --recover [N] | --export IN OUT\n"
    "A full-screen word processor for an 80x25 colour text console.\n"
    "  quilpen          the main menu: 1 writes a new document, 2 opens a file\n"
    "  quilpen FILE     opens FILE; when there is none, a new document of that name\n"
    "  quilpen --recover [N]  lists the unsaved texts kept, or opens one; --version\n"
    "  quilpen --export IN OUT  writes IN as .odt, .docx, .html, .md or .txt (Ctrl+E)\n"
    "Editing: F1 help, F2 save (or Ctrl+S), F7 the MISC MENU; there 6, then 1, quits.\n"
    "Ctrl+Z undoes, Ctrl+Y redoes (since the load or WRITE), Ctrl+F finds, Ctrl+R\n"
    "replaces, Alt+D counts the words, Ctrl+T checks spelling (QUILPEN_DICTIONARY),\n"
    "Ctrl+K cuts lines and Ctrl+U puts them back.\n"
    "Drives: C: is the current folder (or QUILPEN_DRIVE_C); A:, B:, D: the folders\n"
    "QUILPEN_DRIVE_A, _B, _D name (unset: none); names: C:\\DOCS\\A.TXT, ../a.txt\n"
    "Environment:\n"
    "  QUILPEN_PRINTER  where printing goes: cups, cups:NAME, a file, or |command\n"
    "  QUILPEN_FILE_FORMAT  new files: cp437-crlf (default), utf8-lf/-crlf, cp437-lf\n"
    "  COMSPEC, SHELL   Alt+S's shell (else /bin/sh); ESCDELAY  ms to wait after Esc\n"
    "  QUILPEN_RECOVERY=off  no recovery copies and no locks\n"
    "Unsaved changes are copied within 2 s to $XDG_STATE_HOME/quilpen (else\n"
    "~/.local/state/quilpen); opening the file after a crash asks \"Restore them\n"
    "Y/N ?\"; text dropped by QUIT, MAIN MENU or Get a NEW File is kept 7 days. A\n"
    "save asks \"Replace it Y/N ?\" if another program changed the file; a file open\n"
    "in another Quilpen asks \"Open it anyway Y/N ?\". Print jobs: without\n"
    "QUILPEN_PRINTER each is kept as a .prn and a .pdf in $XDG_DATA_HOME/quilpen/\n"
    "printer (else ~/.local/share/quilpen/printer). See quilpen(1) for the rest.\n";

// --recover: every text kept, numbered as --recover N opens them.
int listRecovery(qp::StateFolder* folder) {
  std::vector<qp::RecoveryListing> all;
  if (folder) all = qp::listRecoveryCopies(*folder);
  if (folder) {
    if (std::string why = folder->trust(); !why.empty()) {
      std::printf("quilpen: recovery copies are not kept: %s, in %s\n", why.c_str(),
                  folder->folder().c_str());
      return 0;
    }
  }
  if (all.empty()) {
    std::printf("quilpen: no recovery copies%s%s\n", folder ? " in " : "",
                folder ? folder->folder().c_str() : " (QUILPEN_RECOVERY is off)");
    return 0;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const auto& c = all[i];
    if (c.damaged) {
      std::printf("%3zu  damaged, cannot be read: %s\n", i + 1, c.path.c_str());
      continue;
    }
    // Forty characters of it, never part of one.
    const std::u32string line = qp::fromUtf8(c.firstLine);
    std::string first = line.size() > 40 ? qp::toUtf8(line.substr(0, 40)) + "..." : c.firstLine;
    std::string name = c.name.empty() ? "(no name)" : c.name;
    if (!c.folder.empty()) name += " in " + c.folder;
    std::printf("%3zu  %s  %-24s  %s%s\n", i + 1, c.shown.c_str(), name.c_str(), first.c_str(),
                c.fileChanged ? "   (its file changed since: cannot be restored)"
                : c.replaced  ? "   (replaced by a save)"
                : c.aside     ? ""
                              : "   (not saved when Quilpen ended)");
  }
  return 0;
}

// The command line: quilpen, quilpen FILE, quilpen -- FILE, --help (-h),
// --version, --recover [N]. -1 to go on, else the status to end with. Out of
// line: a plain start runs none of it, and its code stays off the pages the
// session touches.
[[gnu::noinline]] int readArguments(int argc, char** argv, qp::StateFolder* state,
                                    std::vector<std::string>& names, int& recover) {
  bool optionsEnd = false;
  if (std::strcmp(argv[1], "--export") == 0) {
    // quilpen-export in this process's place, with what follows: its words
    // and its exit status.
    const int e = qp::execExporter("quilpen", std::vector<std::string>(argv + 2, argv + argc));
    std::fprintf(stderr, "quilpen: cannot run %s: %s\n", qp::exporterProgram().c_str(), std::strerror(e));
    return 2;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--recover") == 0 && argc <= 3) {
    if (argc == 2) return listRecovery(state);
    char* end = nullptr;
    long n = std::strtol(argv[2], &end, 10);
    std::vector<qp::RecoveryListing> all;
    if (state) all = qp::listRecoveryCopies(*state);
    if (!*argv[2] || *end || n < 1 || static_cast<size_t>(n) > all.size()) {
      std::fprintf(stderr, "quilpen: no recovery copy %s (quilpen --recover lists them)\n", argv[2]);
      return 2;
    }
    if (all[static_cast<size_t>(n - 1)].damaged) {
      std::fprintf(stderr, "quilpen: recovery copy %s is damaged and cannot be opened: %s\n", argv[2],
                   all[static_cast<size_t>(n - 1)].path.c_str());
      return 2;
    }
    if (all[static_cast<size_t>(n - 1)].fileChanged) {
      std::fprintf(stderr, "quilpen: recovery copy %s cannot be restored, its file changed since: %s\n",
                   argv[2], all[static_cast<size_t>(n - 1)].path.c_str());
      return 2;
    }
    recover = static_cast<int>(n);
  }
  for (int i = 1; recover < 0 && i < argc; ++i) {
    std::string arg = argv[i];
    if (!optionsEnd && argc == 2 && arg == "--version") {
      std::printf("quilpen %s\n", QUILPEN_VERSION);
      return 0;
    }
    if (!optionsEnd && argc == 2 && (arg == "--help" || arg == "-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && !arg.empty() && arg[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() > 1 || (names.size() == 1 && names[0].empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return -1;
}

// The session, in a frame of its own: main, whose frame is small, takes the
// terminal first, and the reading of its description (which runs deep in
// the stack) touches pages that this frame, holding the program's state
// (28 kB), uses again afterwards.
[[gnu::noinline]] int edit(qp::TerminalBackend& backend, qp::StateFolder* stateFolder,
                           const std::vector<std::string>& names, int recover,
                           const qp::FileForm& newFileForm, size_t undoSteps,
                           const std::function<void()>& sayWarnings) {
  qp::Disk disk(qp::Disk::fromEnvironment());
  std::unique_ptr<qp::PrinterPort> printer = qp::openPrinterFromEnvironment();
  qp::Console con(backend, disk, *printer);
  con.setShellProgram(shellProgram());
  con.setStateFolder(stateFolder);
  qp::Program p(con);
  p.newFileForm = newFileForm;
  p.fileForm = newFileForm;
  p.history.maxSteps = undoSteps;

  // The terminal hung up or we were told to stop: keep the text, give the
  // terminal back, say where the text went, and end.
  bool stopped = false;
  con.hangupHandler = [&] {
    if (stopped) std::_Exit(129);  // something carried on past the end: stop now
    stopped = true;
    bool text = qp::holdsText(p) && qp::documentChanged(p);  // unchanged text is on disk already
    // The recovery copy, which the next open of the file offers; NAME.save
    // beside the file only when the state folder cannot take it.
    std::string why;
    const bool kept = text && qp::keepForNextOpen(p, why);
    std::string saved = text && !kept ? qp::emergencySave(p) : std::string();
    backend.restore();
    sayWarnings();
    if (kept && !p.fileName.empty())
      std::fprintf(stderr, "quilpen: your unsaved changes are kept: opening %s again offers them\n",
                   qp::toUtf8(p.fileName).c_str());
    else if (kept) std::fprintf(stderr, "quilpen: your unsaved text is kept: quilpen --recover lists it\n");
    if (text && !kept) std::fprintf(stderr, "quilpen: recovery copies cannot be kept: %s\n", why.c_str());
    if (!saved.empty()) std::fprintf(stderr, "quilpen: your document was saved to %s\n", saved.c_str());
    else if (text && !kept) std::fprintf(stderr, "quilpen: your document could not be saved anywhere\n");
    qp::endProgram(p);
  };

  std::function<void()> first;
  if (!names.empty()) first = [&p, name = names[0]] { qp::startUpWith(p, name); };
  if (recover > 0) {
    std::string path = qp::listRecoveryCopies(*stateFolder)[static_cast<size_t>(recover - 1)].path;
    first = [&p, path] { qp::startUpRecovered(p, path); };
  }
  int status = qp::runProgram(p, first);
  backend.restore();
  sayWarnings();
  // After the screen is left, so that it stays to be read.
  if (std::string note = qp::keptAsideNote(p); !note.empty())
    std::fprintf(stderr, "quilpen: %s\n", note.c_str());
  return stopped ? 129 : status;
}

}  // namespace

int main(int argc, char** argv) {
  qp::posix::giveLargeBlocksBack();
  std::vector<std::string> names;
  int recover = -1;  // 0: list them
  std::optional<std::filesystem::path> stateAt = qp::StateFolder::locationFromEnvironment();
  std::unique_ptr<qp::StateFolder> state;
  if (stateAt) state = std::make_unique<qp::StateFolder>(*stateAt);
  if (argc >= 2) {
    if (const int status = readArguments(argc, argv, state.get(), names, recover); status >= 0) return status;
  }
  // Said before the terminal is taken, and again once the screen is left:
  // the full screen covers them while the program runs.
  std::string complaint, undoComplaint;
  const qp::FileForm newFileForm = qp::newFileFormFromEnvironment(complaint);
  const size_t undoSteps = undoStepsFromEnvironment(undoComplaint);
  auto sayWarnings = [&complaint, &undoComplaint] {
    for (const std::string* w : {&complaint, &undoComplaint})
      if (!w->empty()) std::fprintf(stderr, "quilpen: %s\n", w->c_str());
  };
  sayWarnings();
  std::string error;
  auto backend = qp::TerminalBackend::open(error);
  if (!backend) {
    std::fprintf(stderr, "quilpen: %s\n", error.c_str());
    return 1;
  }
  return edit(*backend, state.get(), names, recover, newFileForm, undoSteps, sayWarnings);
}
