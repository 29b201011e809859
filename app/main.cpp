// quilpen: the program on a real terminal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/Console.h"
#include "console/PrinterSinks.h"
#include "console/terminal/TerminalBackend.h"
#include "shell/Procedures.h"

namespace {

std::string shellProgram() {
  for (const char* var : {"COMSPEC", "SHELL"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "/bin/sh";
}

bool holdsText(qp::Program& p) {
  int count = p.lineCount > qp::LineSlots ? qp::LineSlots : p.lineCount;
  for (int i = 1; i <= count; ++i)
    if (!p.lines[i].empty()) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (!std::strcmp(argv[1], "--version")) {
      std::printf("quilpen %s\n", QUILPEN_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[1], "--help")) {
      std::printf("usage: quilpen\nA full-screen word processor for an 80x25 colour text console.\n"
                  "See quilpen(1) for the keys, the drives and the printer.\n");
      return 0;
    }
    std::fprintf(stderr, "usage: quilpen   (no arguments; see quilpen --help)\n");
    return 2;
  }
  std::string error;
  auto backend = qp::TerminalBackend::open(error);
  if (!backend) {
    std::fprintf(stderr, "quilpen: %s\n", error.c_str());
    return 1;
  }
  qp::Disk disk(qp::Disk::fromEnvironment());
  std::unique_ptr<qp::PrinterPort> printer = qp::openPrinterFromEnvironment();
  qp::Console con(*backend, disk, *printer);
  con.setShellProgram(shellProgram());
  qp::Program p(con);

  // The terminal hung up or we were told to stop: keep the text, give the
  // terminal back, say where the text went, and end.
  bool stopped = false;
  con.hangupHandler = [&] {
    if (stopped) std::_Exit(129);  // something carried on past the end: stop now
    stopped = true;
    bool text = holdsText(p);
    std::string saved = qp::emergencySave(p);
    backend->restore();
    if (!saved.empty())
      std::fprintf(stderr, "quilpen: your document was saved to %s\n", saved.c_str());
    else if (text)
      std::fprintf(stderr, "quilpen: your document could not be saved anywhere\n");
    qp::endProgram(p);
  };

  int status = qp::runProgram(p);
  backend->restore();
  return stopped ? 129 : status;
}
