#pragma once
// Helpers the printing tests share.
#include "Harness.h"

namespace qp::test {

// The screen's rows (UTF-8, 80 columns each, [1..25]) each time F9 is pressed.
struct Camera {
  std::vector<std::vector<std::string>> shots;
  void arm(Harness& h) {
    h.probeOnF9([this, &h] {
      std::vector<std::string> rows{""};
      for (int r = 1; r <= 25; ++r) rows.push_back(h.row(r));
      shots.push_back(std::move(rows));
    });
  }
};

inline std::string pad80(std::string s) {
  s.resize(80, ' ');
  return s;
}

}  // namespace qp::test
