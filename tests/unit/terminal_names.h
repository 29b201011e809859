#pragma once
// A terminal type as the name of a test's case: "xterm-256color" is
// "xterm_256color" (a test name takes no '-').
#include <gtest/gtest.h>

#include <string>

namespace qp::test {

inline std::string terminalCaseName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

}  // namespace qp::test
