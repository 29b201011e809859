// The key table against the keys the user's guide describes: a key the guide
// names that the table lacks, or one the table answers that the guide never
// mentions, fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "files/Files.h"
#include "print/Print.h"
#include "shell/Shell.h"

namespace qp::test {
namespace {

// How the guide's entries name a key.
std::string guideName(const Key& k) {
  if (int n = k.functionKey()) return "F" + std::to_string(n);
  for (char c = 'a'; c <= 'z'; ++c)
    if (k == Key::ext(alt(c))) return std::string("ALT + ") + static_cast<char>(std::toupper(c));
  struct Named {
    Key key;
    const char* name;
  };
  const Named named[] = {
      {Key::ch(ctrl::Backspace), "BACKSPACE"},
      {Key::ch(ctrl::Tab), "TAB"},
      {Key::ch(ctrl::Enter), "<ENTER>"},
      {Key::ext(scan::Ins), "INS"},
      {Key::ext(scan::Del), "DEL"},
      {Key::ext(scan::Home), "HOME"},
      {Key::ext(scan::End), "END"},
      {Key::ext(scan::Up), "CURSOR"},
      {Key::ext(scan::Down), "CURSOR"},
      {Key::ext(scan::Left), "CURSOR"},
      {Key::ext(scan::Right), "CURSOR"},
      {Key::ext(scan::PgUp), "PAGE UP"},
      {Key::ext(scan::PgDn), "PAGE DOWN"},
      {Key::ext(scan::CtrlHome), "CTRL + HOME"},
      {Key::ext(scan::CtrlEnd), "CTRL + END"},
      {Key::ext(scan::CtrlLeft), "CTRL + LEFT ARROW"},
      {Key::ext(scan::CtrlRight), "CTRL + RIGHT ARROW"},
  };
  for (const Named& n : named)
    if (k == n.key) return n.name;
  return "<" + keyName(k) + ">";
}

// The single keys an entry names: "PAGE UP and PAGE DOWN" is two, "CTRL +
// LEFT ARROW or RIGHT ARROW" two with CTRL on both, "INS/TAB" (TAB in insert
// mode) the two keys it combines.
std::set<std::string> keysOfEntry(const std::string& entry) {
  std::set<std::string> keys;
  for (const char* sep : {" and ", " or ", "/"}) {
    size_t at = entry.find(sep);
    if (at == std::string::npos) continue;
    std::string first = entry.substr(0, at), second = entry.substr(at + std::string(sep).size());
    if (first.starts_with("CTRL + ") && !second.starts_with("CTRL + ")) second = "CTRL + " + second;
    return {first, second};
  }
  return {entry};
}

TEST(KeyTable, NamesEveryKeyOnce) {
  std::set<std::string> seen;
  for (const KeyBinding& b : keyTable()) EXPECT_TRUE(seen.insert(keyName(b.key)).second) << keyName(b.key);
}

// F1..F8 are traps, and Ctrl+S as F2's second key; nothing else is, and
// every other entry has an operation.
TEST(KeyTable, FunctionKeysOneToEightAreItsTraps) {
  std::set<int> traps;
  for (const KeyBinding& b : keyTable()) {
    const int n = b.key.functionKey();
    if (b.key == Key::ch(ctrl::Save)) {
      EXPECT_TRUE(b.trap == saveFile) << "Ctrl+S saves as F2 does";
      continue;
    }
    EXPECT_EQ(b.trap != nullptr, n >= 1 && n <= 8) << keyName(b.key);
    EXPECT_NE(b.trap != nullptr, b.edit != nullptr) << keyName(b.key);
    EXPECT_NE(std::string(b.what), "") << keyName(b.key);
    if (b.trap) traps.insert(n);
  }
  EXPECT_EQ(traps, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Keys added beyond those the guide describes, which it leaves out so that
// the printed guide stays as it is: each named here as guideName names it.
const std::set<std::string> kBeyondTheGuide = {"<<#6>>",  "<<#18>>", "<<#25>>", "<<#26>>", "ALT + D",
                                               "<<#19>>", "<<#20>>", "<<#5>>",  "<<#11>>", "<<#21>>"};

TEST(KeyTable, AnswersTheKeysTheGuideDescribesAndNoOthers) {
  std::set<std::string> inTable, inGuide;
  for (const KeyBinding& b : keyTable())
    if (!kBeyondTheGuide.contains(guideName(b.key))) inTable.insert(guideName(b.key));
  for (const std::string& entry : guideKeyNames())
    for (const std::string& key : keysOfEntry(entry)) inGuide.insert(key);
  // A blank is typed like any character; it is no entry of the table.
  EXPECT_EQ(inTable.count("SPACE"), 0U);
  inGuide.erase("SPACE");
  EXPECT_EQ(inTable, inGuide);
}

}  // namespace
}  // namespace qp::test
