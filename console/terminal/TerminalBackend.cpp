// Placeholder until the ncurses backend lands.
#include "console/terminal/TerminalBackend.h"

namespace qp {
std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  error = "the terminal backend is not built yet";
  return nullptr;
}
}  // namespace qp
