// The terminal description read by name without the library's lookup: every
// standard capability, and every extended one the entry has, reads as
// tigetstr, tigetnum and tigetflag read it.
#include <gtest/gtest.h>
#include <term.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/terminal/Description.h"
#include "terminal_names.h"

namespace qp {
namespace {

// An absent capability turns into a printable word, since building a std::string from a null
// pointer is undefined. Two absent strings then compare equal.
std::string shown(const char* s) { return s ? std::string(s) : std::string("(none)"); }

class DescriptionReadAs : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // With a status pointer given, setupterm returns an error for an unknown terminal name instead
    // of ending the whole test process. The failed assertion then skips the test body.
    int status = 0;
    ASSERT_EQ(setupterm(const_cast<char*>(GetParam()), -1, &status), 0) << "no terminfo entry " << GetParam();
  }
  void TearDown() override {
    if (cur_term) del_curterm(cur_term);
  }
};

TEST_P(DescriptionReadAs, TheLibrarysOwnLookups) {
  // The cast relies on the library keeping the TERMTYPE at the very start of the structure
  // cur_term points to.
  const TERMTYPE& t = *reinterpret_cast<const TERMTYPE*>(cur_term);
  std::vector<const char*> strings, numbers, flags;
  for (int i = 0; strnames[i]; ++i) strings.push_back(strnames[i]);
  for (int i = 0; numnames[i]; ++i) numbers.push_back(numnames[i]);
  for (int i = 0; boolnames[i]; ++i) flags.push_back(boolnames[i]);
  // ext_Names is one array holding the flag names first, then the numbers, then the strings. With
  // 2 flags and 3 numbers, the first string name is at index 5.
  for (unsigned i = 0; i < t.ext_Booleans; ++i) flags.push_back(t.ext_Names[i]);
  for (unsigned i = 0; i < t.ext_Numbers; ++i) numbers.push_back(t.ext_Names[t.ext_Booleans + i]);
  for (unsigned i = 0; i < t.ext_Strings; ++i)
    strings.push_back(t.ext_Names[t.ext_Booleans + t.ext_Numbers + i]);
  // A name no entry has checks the answers for absence: null, -1 and false.
  strings.push_back("notacap");
  numbers.push_back("notacap");
  flags.push_back("notacap");

  int present = 0;
  for (const char* name : strings) {
    const char* s = tigetstr(const_cast<char*>(name));
    // tigetstr returns null for an absent string and (char*)-1 for a name that is no string
    // capability; both count as absent here.
    const char* expected = s && s != reinterpret_cast<const char*>(-1) ? s : nullptr;
    EXPECT_EQ(shown(description::string(name)), shown(expected)) << name;
    present += expected != nullptr;
  }
  for (const char* name : numbers) {
    // The entry's public numbers are 16 bits wide: a larger one (xterm's
    // 65536 colour pairs) reads as the largest they hold.
    int n = tigetnum(const_cast<char*>(name));
    // tigetnum's -1 (absent) and -2 (not a number) both have to read as -1.
    EXPECT_EQ(description::number(name), n < 0 ? -1 : n > 32767 ? 32767 : n) << name;
  }
  for (const char* name : flags)
    EXPECT_EQ(description::flag(name), tigetflag(const_cast<char*>(name)) > 0) << name;
  // Absent on both sides also compares equal, so without this count a nearly empty entry would
  // pass.
  EXPECT_GT(present, 20) << "the entry has few strings";
}

// The names the program reads, spelled as it spells them.
TEST_P(DescriptionReadAs, TheNamesTheWriterAndKeysUse) {
  for (const char* name : {"cup", "sgr0", "el", "kf1", "kcuu1"})
    EXPECT_NE(description::string(name), nullptr) << name;
  EXPECT_GE(description::number("colors"), 8);
  EXPECT_TRUE(description::flag("am"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, DescriptionReadAs,
                         ::testing::Values("xterm-256color", "xterm", "screen-256color", "tmux-256color",
                                           "linux", "rxvt-unicode-256color"),
                         test::terminalCaseName);

TEST(DescriptionRead, TheExtendedNamesOfTmux) {
  int status = 0;
  ASSERT_EQ(setupterm(const_cast<char*>("tmux-256color"), -1, &status), 0);
  for (const char* name : {"kLFT5", "kRIT5", "Ss", "Se"}) {
    const char* s = tigetstr(const_cast<char*>(name));
    ASSERT_TRUE(s && s != reinterpret_cast<const char*>(-1)) << name << " missing from tmux-256color";
    EXPECT_STREQ(description::string(name), s) << name;
  }
  del_curterm(cur_term);
  // With the terminal deleted, cur_term is null, and lookups have to answer as for absent names.
  EXPECT_EQ(description::string("cup"), nullptr);
  EXPECT_EQ(description::number("colors"), -1);
}

}  // namespace
}  // namespace qp
