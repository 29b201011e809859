#pragma once
// The console on a real terminal, through its terminfo description.
#include <memory>
#include <string>

#include "console/Backend.h"

namespace qp {

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal; on failure returns null and says why in `error`.
  static std::unique_ptr<TerminalBackend> open(std::string& error);
  // Gives the terminal back as it was found (safe to call twice).
  virtual void restore() = 0;
};

}  // namespace qp
