#pragma once
// The system's paper, as libpaper knows it: for quilpen-pdf's sheets and
// quilpen-export's pages. paperinit() must have been called.
#include <optional>
#include <string>

namespace qp {

struct Sheet {
  std::string name;
  double width = 0, height = 0;  // points
};

// A sheet by its libpaper name; none when libpaper does not know it.
std::optional<Sheet> sheetNamed(const std::string& name);
// The system's paper: PAPERSIZE, then /etc/papersize, then libpaper's default.
Sheet systemSheet();
// Whether a paper is one of the US sizes (letter, legal, ...), not ISO.
bool usPaper(const std::string& name);

}  // namespace qp
