// The terminal writer keeps copies of the description's strings and lets
// the description go at start-up: the copies must format the same bytes
// once it is gone.
#include <gtest/gtest.h>
#include <term.h>

#include <string>
#include <vector>

#include "terminal_names.h"

namespace qp {
namespace {

struct Use {
  const char* name;
  int a, b;
};

// The cup entry has to stay first, because the test requires copies[0] to be present. Capabilities
// that take one parameter ignore b.
const Use kUses[] = {
    {"cup", 0, 0},    {"cup", 24, 79}, {"cup", 9, 120}, {"csr", 0, 24}, {"setaf", 7, 0}, {"setab", 4, 0},
    {"setaf", 14, 0}, {"hpa", 33, 0},  {"vpa", 12, 0},  {"cuf", 5, 0},  {"il", 3, 0},    {"dl", 2, 0},
};

class DescriptionGone : public ::testing::TestWithParam<const char*> {};

TEST_P(DescriptionGone, CopiedStringsFormatAsBefore) {
  int status = 0;
  ASSERT_EQ(setupterm(const_cast<char*>(GetParam()), -1, &status), 0) << "no terminfo entry " << GetParam();
  std::vector<std::string> copies, before;
  for (const Use& u : kUses) {
    const char* s = tigetstr(const_cast<char*>(u.name));
    // An absent string is stored as empty rather than skipped, so that copies, before and kUses
    // keep the same indices.
    copies.emplace_back(s && s != reinterpret_cast<const char*>(-1) ? s : "");
    // tiparm returns a buffer of the library's that its next call may overwrite, so each result is
    // copied into a std::string at once.
    before.emplace_back(copies.back().empty() ? "" : tiparm(copies.back().c_str(), u.a, u.b));
  }
  ASSERT_FALSE(copies[0].empty()) << "no cup";
  // All the formatting to compare against has to be done before this point; from here on only the
  // copies are left to format from.
  del_curterm(cur_term);
  ASSERT_EQ(cur_term, nullptr);
  for (size_t i = 0; i < copies.size(); ++i) {
    if (copies[i].empty()) continue;
    const char* after = tiparm(copies[i].c_str(), kUses[i].a, kUses[i].b);
    ASSERT_NE(after, nullptr) << kUses[i].name;
    EXPECT_EQ(after, before[i]) << kUses[i].name << " " << kUses[i].a << "," << kUses[i].b;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, DescriptionGone,
                         ::testing::Values("xterm-256color", "linux", "screen", "vt100", "xterm"),
                         test::terminalCaseName);

}  // namespace
}  // namespace qp
