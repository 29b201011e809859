// quilpen: the program on a real terminal.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/Console.h"
#include "console/terminal/TerminalBackend.h"
#include "shell/Procedures.h"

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
  qp::MemoryPrinter printer;
  qp::Console con(*backend, disk, printer);
  qp::Program p(con);
  int status = qp::runProgram(p);
  backend->restore();
  return status;
}
