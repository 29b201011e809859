// The terminal's bytes as PC keys: every key family by each terminal
// description's own strings, keys split across reads, Esc and Alt, typed
// UTF-8, and what no key names.
#include <gtest/gtest.h>
#include <term.h>

#include <deque>
#include <string>
#include <vector>

#include "console/terminal/TerminalKeys.h"
#include "terminal_names.h"

namespace qp {
namespace {

// Makes one decode call into a fresh queue and copies the keys to a vector, so that a test can
// compare them in one expression. The count of bytes taken goes to used only when the caller
// passes a pointer.
std::vector<Key> decodeAll(TerminalKeys& keys, std::string_view bytes, bool final, size_t* used = nullptr) {
  std::deque<Key> out;
  size_t n = keys.decode(bytes, final, out);
  if (used) *used = n;
  return {out.begin(), out.end()};
}

struct Cap {
  const char* name;
  Key key;
};

// Pairs terminfo capability names with the key their strings must decode to. The byte strings are
// not written here; they are looked up in whichever description is loaded.
const Cap kCaps[] = {
    {"kf1", Key::ext(scan::F1)},         {"kf2", Key::ext(scan::F2)},
    {"kf3", Key::ext(scan::F3)},         {"kf4", Key::ext(scan::F4)},
    {"kf5", Key::ext(scan::F5)},         {"kf6", Key::ext(scan::F6)},
    {"kf7", Key::ext(scan::F7)},         {"kf8", Key::ext(scan::F8)},
    {"kf9", Key::ext(scan::F9)},         {"kf10", Key::ext(scan::F10)},
    {"kcuu1", Key::ext(scan::Up)},       {"kcud1", Key::ext(scan::Down)},
    {"kcub1", Key::ext(scan::Left)},     {"kcuf1", Key::ext(scan::Right)},
    {"khome", Key::ext(scan::Home)},     {"kend", Key::ext(scan::End)},
    {"kpp", Key::ext(scan::PgUp)},       {"knp", Key::ext(scan::PgDn)},
    {"kich1", Key::ext(scan::Ins)},      {"kdch1", Key::ext(scan::Del)},
    {"kHOM5", Key::ext(scan::CtrlHome)}, {"kEND5", Key::ext(scan::CtrlEnd)},
    {"kLFT5", Key::ext(scan::CtrlLeft)}, {"kRIT5", Key::ext(scan::CtrlRight)},
};

// The parameter is a terminal name. setupterm stores its description in the process-wide cur_term,
// so each test loads its own and frees it afterwards.
class TerminalKeysOf : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    int status = 0;
    // With a status pointer, setupterm returns an error instead of ending the process. A failed
    // ASSERT leaves SetUp before bind, and the test body is then skipped.
    ASSERT_EQ(setupterm(const_cast<char*>(GetParam()), -1, &status), 0) << "no terminfo entry " << GetParam();
    keys.bind(true);
  }
  void TearDown() override {
    // TearDown runs even after a failed SetUp, when there may be nothing to free.
    if (cur_term) del_curterm(cur_term);
  }
  TerminalKeys keys;
};

TEST_P(TerminalKeysOf, EveryKeyTheDescriptionNamesWholeOrInPieces) {
  int checked = 0;
  for (const Cap& c : kCaps) {
    const char* s = tigetstr(const_cast<char*>(c.name));
    // tigetstr gives null for an absent capability and -1 cast to a pointer for a name that is not
    // a string capability, so both must be ruled out before s[0] is read.
    if (!s || s == reinterpret_cast<const char*>(-1) || s[0] != '\033') continue;
    const std::string bytes = s;
    ++checked;
    size_t used = 0;
    EXPECT_EQ(decodeAll(keys, bytes, false, &used), std::vector<Key>{c.key}) << c.name;
    EXPECT_EQ(used, bytes.size()) << c.name;
    // Split after every byte: the first part waits for the rest.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      // An unfinished sequence gives no key and uses no bytes, so the caller must keep them and
      // offer them again with the rest. For a three-byte string the cuts are 1 and 2.
      EXPECT_EQ(decodeAll(keys, bytes.substr(0, cut), false, &used), std::vector<Key>{})
          << c.name << " cut " << cut;
      EXPECT_EQ(used, 0u) << c.name << " cut " << cut;
    }
    // Amid typed text, in the order typed.
    EXPECT_EQ(decodeAll(keys, "GH" + bytes + "x", false),
              (std::vector<Key>{Key::ch(U'G'), Key::ch(U'H'), c.key, Key::ch(U'x')}))
        << c.name;
  }
  // Skipped capabilities are not failures, so without this floor a description with no usable
  // strings would pass unchecked.
  EXPECT_GE(checked, 16) << "the description names few keys";
}

// What the program must read the same whatever the description says.
TEST_P(TerminalKeysOf, UsualSequencesEscAltTextAndTheUnknown) {
  struct Case {
    std::string bytes;
    bool final;
    std::vector<Key> keys;
    size_t used;
  };
  // The last number is the bytes used: four six-byte sequences make 24, and "a" plus a lone lead
  // byte makes 1, as the lead byte stays for the next read. With final set, Esc O can no longer
  // grow into a function key, so it is Alt+O. An octal escape ends after three digits, so "\0331"
  // is Esc followed by the digit 1.
  const std::vector<Case> cases = {
      {"\033[1;5D\033[1;5C\033[1;5H\033[1;5F",
       false,
       {Key::ext(scan::CtrlLeft), Key::ext(scan::CtrlRight), Key::ext(scan::CtrlHome),
        Key::ext(scan::CtrlEnd)},
       24},
      {"\033[1~\033[4~\033[5~\033[6~\033[2~\033[3~",
       false,
       {Key::ext(scan::Home), Key::ext(scan::End), Key::ext(scan::PgUp), Key::ext(scan::PgDn),
        Key::ext(scan::Ins), Key::ext(scan::Del)},
       24},
      {"\033[18~\033OQ", false, {Key::ext(scan::F7), Key::ext(scan::F2)}, 8},
      {"\033", false, {}, 0},            // Esc may begin a key: wait
      {"\033", true, {Key::ch(27)}, 1},  // nothing came: Esc alone
      {"\033c", false, {Key::ext(scan::AltLetter['c' - 'a'])}, 2},
      {"\033S", false, {Key::ext(scan::AltLetter['s' - 'a'])}, 2},
      {"\033O", true, {Key::ext(scan::AltLetter['o' - 'a'])}, 2},
      {"\033\033c", false, {Key::ch(27), Key::ext(scan::AltLetter['c' - 'a'])}, 3},
      {"\0331", false, {Key::ch(27), Key::ch(U'1')}, 2},
      {"\033[1;2A|", false, {Key::ch(U'|')}, 7},  // Shift+Up: no PC key, and none of it typed
      {"\033[200~", false, {}, 6},
      {"\x7f\x08\r\t", false, {Key::ch(8), Key::ch(8), Key::ch(13), Key::ch(9)}, 4},
      {"caf\xC3\xA9 \xE2\x82\xAC",
       false,
       {Key::ch(U'c'), Key::ch(U'a'), Key::ch(U'f'), Key::ch(U'é'), Key::ch(U' '), Key::ch(U'€')},
       9},
      {"a\xC3", false, {Key::ch(U'a')}, 1},                      // the rest of é is on its way
      {"\xFFz\xC3(", false, {Key::ch(U'z'), Key::ch(U'(')}, 4},  // broken UTF-8 is dropped
  };
  // One decoder serves all the cases in turn, so a case also fails if an earlier one leaves
  // something behind in it.
  for (const Case& c : cases) {
    size_t used = 0;
    EXPECT_EQ(decodeAll(keys, c.bytes, c.final, &used), c.keys) << "bytes of length " << c.bytes.size();
    EXPECT_EQ(used, c.used) << "bytes of length " << c.bytes.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysOf,
                         ::testing::Values("xterm-256color", "xterm", "screen", "tmux-256color", "linux",
                                           "rxvt", "vt220"),
                         test::terminalCaseName);

}  // namespace
}  // namespace qp

namespace qp {
namespace {

// A paste, once the terminal brackets pastes: the bytes between its start
// and end are its text, keys and control codes among them, and a paste not
// yet ended waits for its end as a key in pieces waits for the rest.
TEST(TerminalKeysPaste, TheBytesBetweenTheBracketsAreText) {
  int status = 0;
  ASSERT_EQ(setupterm(const_cast<char*>("xterm-256color"), -1, &status), 0);
  TerminalKeys keys;
  keys.bind(true);
  keys.bindPaste("\033[200~", "\033[201~");
  const Key begin = Key::ext(scan::PasteBegin), end = Key::ext(scan::PasteEnd);
  struct Case {
    const char* what;
    std::string bytes;
    bool final;
    std::vector<Key> keys;
    size_t used;
  } cases[] = {
      {"keys and control codes inside are characters",
       "\033[200~a\033[A\033OP\r\t\x7f\033[201~x",
       false,
       {begin, Key::ch('a'), Key::ch(27), Key::ch('['), Key::ch('A'), Key::ch(27), Key::ch('O'), Key::ch('P'),
        Key::ch(13), Key::ch(9), Key::ch(127), end, Key::ch('x')},
       23},
      {"UTF-8 inside, and a key before",
       "\033OQ\033[200~\xE2\x80\x9C\033[201~",
       false,
       {Key::ext(scan::F2), begin, Key::ch(0x201C), end},
       18},
      {"not ended yet: the key before goes, the paste waits", "y\033[200~abc", false, {Key::ch('y')}, 1},
      {"the start itself in pieces waits", "\033[20", false, {}, 0},
      {"a paste that never ends, taken as it stands once quiet",
       "\033[200~ab",
       true,
       {begin, Key::ch('a'), Key::ch('b'), end},
       8},
      {"two pastes",
       "\033[200~a\033[201~\033[200~b\033[201~",
       false,
       {begin, Key::ch('a'), end, begin, Key::ch('b'), end},
       26},
  };
  for (const Case& c : cases) {
    size_t used = 0;
    EXPECT_EQ(decodeAll(keys, c.bytes, c.final, &used), c.keys) << c.what;
    EXPECT_EQ(used, c.used) << c.what;
  }
  // Without the brackets bound, the same start is a sequence no key names.
  TerminalKeys plain;
  plain.bind(true);
  EXPECT_EQ(decodeAll(plain, "\033[200~a", false), std::vector<Key>{Key::ch('a')});
  del_curterm(cur_term);
}

}  // namespace
}  // namespace qp
