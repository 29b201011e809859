// Line breaking as text alone: the word wrap, the push into a full line and
// the reflow, each given lines and margins, with no editor around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Utf8.h"
#include "editor/lineBreak.h"

namespace qp::test {
namespace {

// The cases are ASCII: one byte, one character.
std::u32string u(const std::string& s) { return {s.begin(), s.end()}; }
// Narrows each character to one byte, which is right for ASCII only; the reflow cases hold other
// letters and go through toUtf8 instead.
std::string s8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += static_cast<char>(c);
  return out;
}

// The blank broken at belongs to neither part. In "abcd  efghij" the break is at the second of the
// two blanks, so the head keeps the first and the tail starts at the e. L counts characters of the
// text here: with L 5 the blank at character 2 of "a bcdefghijkl" comes too early, and the head is
// cut after four characters.
TEST(LineBreak, WrapBreaksAtTheLastBlankThatFitsOrAfterLMinusOne) {
  struct Case {
    const char* what;
    std::string line;
    int L, R;
    std::string head, tail;
    int cursorPos;
  } cases[] = {
      {"the last word goes down", std::string(70, 'a') + " bbbbb", 3, 77, std::string(70, 'a'), "bbbbb", 6},
      {"the head keeps its blanks, the tail loses them", "abcd  efghij", 3, 10, "abcd ", "efghij", 7},
      {"a blank beyond R + 2 is not a break", "abc defghijkl mn", 3, 10, "abc", "defghijkl mn", 13},
      {"a blank at R + 2 is", "abcdefghij k", 3, 10, "abcdefghij", "k", 2},
      {"a blank before L is not a break", "a bcdefghijkl", 5, 10, "a bc", "defghijkl", 10},
      {"no blank: the head keeps L - 1 characters", std::string(76, 'x'), 3, 77, "xx", std::string(74, 'x'),
       75},
      {"a line no longer than L - 1", "ab", 3, 10, "ab", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wrapped w = wrapText(u(c.line), c.L, c.R);
    EXPECT_EQ(s8(w.head), c.head);
    EXPECT_EQ(s8(w.tail), c.tail);
    // In each case this is one past the end of the tail, the place where typing goes on: 6 for a
    // tail of five letters, 1 for an empty one.
    EXPECT_EQ(w.cursorPos, c.cursorPos);
  }
}

// The line and the one below are joined with a blank and broken again, then the character and a
// blank after it go in at pos. With "aaaa bbbb" above "cc", R 10 leaves "aaaa " and sends "bbbb
// cc" down, and X at position 1 gives "X aaaa ". With R 11 the "bbbb" stays. Where pos lies beyond
// the kept text, as 5 does after "ab", the character goes at its end.
TEST(LineBreak, PushIntoAFullLineJoinsBreaksAndInserts) {
  struct Case {
    const char* what;
    std::string line, below;
    int pos;
    char32_t k;
    int L, R;
    std::string outLine, outBelow;
  } cases[] = {
      {"the last word goes to the line below", "aaaa bbb", "ccc", 1, U'X', 3, 10, "X aaaa bbb ", "ccc"},
      {"nothing below: the line below stays empty", "aaaa bbb", "", 9, U'X', 3, 10, "aaaa bbbX  ", ""},
      {"the line below loses its outer blanks", "aaaa bbbb", "  cc  ", 5, U'-', 3, 11, "aaaa-  bbbb ", "cc"},
      {"a word of the line pushed on", "aaaa bbbb", "cc", 1, U'X', 3, 10, "X aaaa ", "bbbb cc"},
      {"no blank fits: L - 1 characters stay", "abcdefghij", "kl", 1, U'X', 3, 9, "X ab", "cdefghij kl"},
      {"a character beyond the kept text", "abcdefghij", "kl", 5, U'X', 3, 9, "abX ", "cdefghij kl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PushedDown d = pushIntoFullLine(u(c.line), u(c.below), c.pos, c.k, c.L, c.R);
    EXPECT_EQ(s8(d.line), c.outLine);
    EXPECT_EQ(s8(d.below), c.outBelow);
  }
}

TEST(LineBreak, ReflowPassesWordsOnUntilALineFits) {
  // What one pass reports: the line it broke, the text then shown for the line below, and that
  // line's length. The length counts characters, not UTF-8 bytes, and leaves out a trailing blank:
  // "la carte " has length 8.
  struct Step {
    int line;
    std::string nextShown;
    int nextLength;
  };
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // lines 1.. (slot 0 unused)
    int first, L, R, lastLine;
    std::vector<std::string> after;
    std::vector<Step> steps;
    bool atLimit;
  } cases[] = {
      {"the line below is pulled up whole",
       {"aaa", "bbb", "ccc"},
       1,
       3,
       12,
       9,
       {"aaa bbb", "", "ccc"},
       {{1, "", 0}},
       false},
      {"one pass: what is left fits the line below",
       {"aaaa bbbb cccc", "dddd", "eeee"},
       1,
       3,
       12,
       9,
       {"aaaa bbbb ", "cccc dddd", "eeee"},
       {{1, "cccc dddd", 9}},
       false},
      {"two passes",
       {"aaaa bbbb cccc", "dddd eeee", "ffff", "gggg"},
       1,
       3,
       12,
       9,
       {"aaaa bbbb ", "cccc dddd ", "eeee ffff", "gggg"},
       {{1, "cccc dddd eeee", 14}, {2, "eeee ffff", 9}},
       false},
      {"the last line keeps what reaches it",
       {"aaaa bbbb cccc", "dddd eeee", "ffff"},
       1,
       3,
       12,
       2,
       {"aaaa bbbb ", "cccc dddd eeee", "ffff"},
       {{1, "cccc dddd eeee", 14}},
       true},
      {"no blank: L - 1 characters stay on each line",
       {"abcdefghijklmn"},
       1,
       3,
       12,
       9,
       {"ab", "cd", "efghijklmn "},
       {{1, "cdefghijklmn ", 12}, {2, "efghijklmn ", 10}},
       false},
      {"the row shows what fits from L to column 80",
       {std::string(80, 'a')},
       1,
       70,
       79,
       9,
       {std::string(69, 'a'), std::string(11, 'a') + " "},
       {{1, std::string(11, 'a'), 11}, {2, "", 0}},
       false},
      {"letters above U+007F, kept in bytes",
       {"café crème brûlée", "à la carte"},
       1,
       3,
       12,
       9,
       {"café crème ", "brûlée à ", "la carte "},
       {{1, "brûlée à la carte", 17}, {2, "la carte ", 8}},
       false},
      {"a wide character on a line the text reaches",
       {"aaaa bbbb cccc", "d→d"},
       1,
       3,
       12,
       9,
       {"aaaa bbbb ", "cccc d→d"},
       {{1, "cccc d→d", 8}},
       false},
      {"from a later line, those above untouched",
       {"xx yy zz", "aaaa bbbb cccc", "dd"},
       2,
       3,
       12,
       9,
       {"xx yy zz", "aaaa bbbb ", "cccc dd"},
       {{2, "cccc dd", 7}},
       false},
  };
  // The same on a table of character strings and on one of Lines, whose
  // reflow carries their bytes where every line is kept in bytes.
  // The texts as UTF-8 (the cases above U+007F are written so).
  auto text = [](const auto& line) {
    // A Line must first give its characters through str(), while a plain string is converted
    // directly. The branch is chosen at compile time, so one lambda serves both tables.
    if constexpr (std::is_same_v<std::decay_t<decltype(line)>, Line>) return toUtf8(line.str());
    else return toUtf8(line);
  };
  // The table is taken by value, so a case starts from empty slots and the reflow changes only
  // this copy.
  auto check = [&text](const Case& c, auto lines) {
    for (size_t i = 0; i < c.lines.size(); ++i) lines[i + 1] = fromUtf8(c.lines[i]);
    Reflowed flow = reflowText(lines, c.first, c.L, c.R, c.lastLine, 11);
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(text(lines[i + 1]), c.after[i]) << "line " << i + 1;
    // Slots after the expected lines must still be empty, which catches text pushed further down
    // than it should go.
    for (size_t i = c.after.size() + 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].empty()) << "line " << i;
    // A wrong number of steps ends this check here, before the loop could index past the end of
    // flow.steps. It returns from the lambda only, so the remaining cases still run.
    ASSERT_EQ(flow.steps.size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(flow.steps[i].line, c.steps[i].line);
      EXPECT_EQ(toUtf8(flow.steps[i].nextShown), c.steps[i].nextShown);
      EXPECT_EQ(flow.steps[i].nextLength, c.steps[i].nextLength);
    }
    EXPECT_EQ(flow.atLimit, c.atLimit);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    check(c, std::vector<std::u32string>(12));
    // This trace is added to the case's own, so a failure that names both comes from the second
    // table.
    SCOPED_TRACE("a table of Lines");
    check(c, std::vector<Line>(12));
  }
}

// The decisions to wrap, at the cycle's start and while typing.
TEST(LineBreak, WhenALineWraps) {
  EXPECT_FALSE(pastRightMargin(78, 77));  // the cursor may wait at R + 1
  EXPECT_TRUE(pastRightMargin(79, 77));
  // lineFull is one column stricter than pastRightMargin: with R 77, 78 already counts as full,
  // though the cursor may still wait there.
  EXPECT_FALSE(lineFull(77, 77));
  EXPECT_TRUE(lineFull(78, 77));
  // Column 80 is the edge of the screen. With R 79 it is only R + 1, where pastRightMargin would
  // let the cursor wait, so this rule has to force the wrap. With R 78 it is R + 2, which is past
  // the margin anyway.
  EXPECT_TRUE(wrapsAtScreenEdge(80, 79));
  EXPECT_TRUE(wrapsAtScreenEdge(80, 80));
  EXPECT_FALSE(wrapsAtScreenEdge(80, 78));
  EXPECT_FALSE(wrapsAtScreenEdge(79, 80));
}

}  // namespace
}  // namespace qp::test
