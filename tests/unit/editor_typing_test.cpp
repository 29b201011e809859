// Typing in both modes, Tab, the word wrap, the push through full lines and
// the 392-line limit.
#include "editor_fixture.h"

namespace qp::test {
namespace {

const std::string LimitText = "    392 lines are max.  You may change/delete lines or Press F7 for options.";

std::vector<std::string> documentOf(int n, int fullAt = 0) {
  auto lines = numberedLines(n);
  if (fullAt) lines[static_cast<size_t>(fullAt - 1)] = fullLine(75, 'f');
  return lines;
}

struct TypeCase {
  const char* name;
  std::string line;
  int col;
  bool insert;
  std::string keys;
  std::string after;
  int cursorCol;
  bool insertAfter;
};

TEST(EditTyping, CharactersInBothModes) {
  const TypeCase cases[] = {
      {"overwrite past the end", "abc", 10, false, "x", "abc    x", 11, false},
      {"overwrite inside", "abcdef", 6, false, "X", "abcXef", 7, false},
      {"insert inside", "abcdef", 6, true, "X", "abcXdef", 7, true},
      {"insert at the end", "abc", 6, true, "x", "abcx", 7, false},
      {"insert past the end", "abc", 10, true, "x", "abc    x", 11, false},
      {"insert at the end, then the next key overwrites", "abc", 6, true, "xy", "abcxy", 8, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EditCase e;
    e.run({t.line, "next"}, "<@2," + std::to_string(t.col) + ">" + t.keys,
          [&](Program& p) { p.insertMode = t.insert ? -1 : 0; });
    EXPECT_EQ(e.line(1), t.after);
    EXPECT_EQ(e.line(2), "next");
    EXPECT_EQ(e.cursor(), std::make_pair(2, t.cursorCol));
    EXPECT_EQ(e.p().insertMode, t.insert && t.insertAfter ? -1 : 0);
    EXPECT_EQ(e.h.rowText(2), "  " + t.after);
  }
}

TEST(EditTyping, InsertModeShowsTheThickCursorOverText) {
  EditCase e;
  e.run({"abcdef"}, "<@2,6>X", [](Program& p) { p.insertMode = -1; });
  EXPECT_EQ(e.h.cursorShape(), std::make_pair(4, 7));
  EditCase o;
  o.run({"abcdef"}, "<@2,6>X");
  EXPECT_EQ(o.h.cursorShape(), std::make_pair(5, 6));
}

TEST(EditTyping, IgnoredKeysChangeNothing) {
  EditCase e;
  e.run({"abc"}, "<@2,4><Esc><#7><#12><#31><#255>");
  EXPECT_EQ(e.doc(), std::vector<std::string>{"abc"});
  EXPECT_EQ(e.cursor(), std::make_pair(2, 4));
}

TEST(EditWrap, BlankTypedAtRPlusOneOpensAnEmptyLineBelow) {
  const std::string full = fullLine(75, 'a');
  EditCase e;
  e.run({full}, "<@2,78> ");
  EXPECT_EQ(e.doc(), (std::vector<std::string>{full, ""}));
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3));
  EXPECT_TRUE(e.errors.empty());
}

TEST(EditWrap, LetterTypedAtRPlusOneTakesTheLastWordAlong) {
  const std::string full = fullLine(75, 'a');
  const size_t cut = full.rfind(' ');
  EditCase e;
  e.run({full}, "<@2,78>xy");
  EXPECT_EQ(e.line(1), full.substr(0, cut));
  EXPECT_EQ(e.line(2), full.substr(cut + 1) + "xy");
  EXPECT_EQ(e.p().lineCount, 2);
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3 + static_cast<int>(e.line(2).size())));
  EXPECT_EQ(e.h.rowText(2), "  " + full.substr(0, cut));
  EXPECT_EQ(e.h.rowText(3), "  " + e.line(2));
}

TEST(EditWrap, LongWordIsSplitAfterPositionLMinusOneWithNothingLost) {
  struct Case {
    int L, R;
    std::string line;
    std::string head;
  };
  const Case cases[] = {
      {3, 77, std::string(75, 'a'), "aa"},
      // The blank at position 4 lies left of position L (11): it is not a break.
      {11, 70, "abc " + std::string(56, 'd'), "abc dddddd"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.L);
    EditCase e;
    e.run({t.line}, "<@2," + std::to_string(t.R + 1) + ">b", [&](Program& p) {
      p.leftMargin = t.L;
      p.rightMargin = t.R;
    });
    ASSERT_EQ(e.p().lineCount, 2);
    EXPECT_EQ(e.line(1), t.head);
    EXPECT_EQ(e.line(1) + e.line(2), t.line + "b");
    EXPECT_EQ(e.cursor(), std::make_pair(3, t.L + static_cast<int>(e.line(2).size())));
  }
}

TEST(EditWrap, InTheMiddleTheLinesBelowMoveDown) {
  const std::string full = fullLine(75, 'a');
  const size_t cut = full.rfind(' ');
  EditCase e;
  e.run({"first", full, "third", "fourth"}, "<@3,78>x");
  EXPECT_EQ(e.doc(), (std::vector<std::string>{"first", full.substr(0, cut), full.substr(cut + 1) + "x",
                                               "third", "fourth"}));
  EXPECT_EQ(e.h.rowText(5), "  third");
  EXPECT_EQ(e.h.rowText(6), "  fourth");
  EXPECT_EQ(e.cursor(), std::make_pair(4, 3 + static_cast<int>(e.line(3).size())));
}

TEST(EditWrap, OnRow24TheTextScrollsUp) {
  for (int n : {23, 30}) {  // the line is the last one, or lines follow it
    SCOPED_TRACE(n);
    auto lines = documentOf(n, 23);
    const std::string full = lines[22];
    const size_t cut = full.rfind(' ');
    EditCase e;
    e.run(lines, "<@24,78>x");
    EXPECT_EQ(e.p().topLine, 2);
    EXPECT_EQ(e.p().lineCount, n + 1);
    EXPECT_EQ(e.line(23), full.substr(0, cut));
    EXPECT_EQ(e.line(24), full.substr(cut + 1) + "x");
    if (n > 23) {
      EXPECT_EQ(e.line(25), "Line 24");
    }
    EXPECT_EQ(e.h.rowText(2), "  Line 2");
    EXPECT_EQ(e.h.rowText(23), "  " + full.substr(0, cut));
    EXPECT_EQ(e.h.rowText(24), "  " + e.line(24));
    EXPECT_EQ(e.cursor(), std::make_pair(24, 3 + static_cast<int>(e.line(24).size())));
  }
}

TEST(EditTab, StopsInOverwriteMode) {
  const std::pair<int, int> moves[] = {{3, 7},   {4, 7},   {6, 7},   {7, 11},
                                       {71, 75}, {74, 75}, {75, 75}, {78, 78}};
  for (auto [from, to] : moves) {
    SCOPED_TRACE(from);
    EditCase e;
    e.run({"abc"}, "<@2," + std::to_string(from) + "><Tab>");
    EXPECT_EQ(e.cursor(), std::make_pair(2, to));
    EXPECT_EQ(e.doc(), std::vector<std::string>{"abc"});
  }
}

TEST(EditTab, InsertMode) {
  struct Case {
    const char* name;
    std::string line;
    int col;
    std::string after;
    int cursorCol;
    bool insertAfter;
  };
  const std::string longLine = std::string(73, 'x');  // ends at column 75 = R - 2
  const Case cases[] = {
      {"at the left margin", "abc", 3, "    abc", 3, true},
      {"inside", "abcdef", 5, "ab    cdef", 5, true},
      {"at the end of the text", "abc", 6, "abc    ", 6, false},
      {"text reaching R - 2", longLine, 5, longLine, 76, false},
      {"cursor at R - 2", "abc", 75, "abc", 6, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EditCase e;
    e.run({t.line}, "<@2," + std::to_string(t.col) + "><Tab>", [](Program& p) { p.insertMode = -1; });
    EXPECT_EQ(e.line(1), t.after);
    EXPECT_EQ(e.cursor(), std::make_pair(2, t.cursorCol));
    EXPECT_EQ(e.p().insertMode, t.insertAfter ? -1 : 0);
  }
}

TEST(EditInsertFullLine, CharacterAndBlankPushWordsDownUntilALineFits) {
  const std::vector<std::string> before = {fullLine(75, 'a'), fullLine(75, 'b', 1), fullLine(75, 'c', 2),
                                           "short d"};
  const auto words = wordsOf(before);
  // The cursor on the first letter of the second word of line 1.
  const int col = 3 + static_cast<int>(before[0].find(' ')) + 1;
  EditCase e;
  e.run(before, "<@2," + std::to_string(col) + ">X", [](Program& p) { p.insertMode = -1; });

  auto expected = words;
  expected.insert(expected.begin() + 1, "X");
  EXPECT_EQ(wordsOf(e.doc()), expected);
  EXPECT_EQ(e.p().lineCount, 4);
  for (int i = 1; i <= 4; ++i) EXPECT_LE(rtrimLength(e.p().lines.at(i)), 75) << i;
  // Each full line passed words on to the next one.
  EXPECT_NE(wordsOf({e.line(2)}).front(), wordsOf({before[1]}).front());
  EXPECT_NE(wordsOf({e.line(3)}).front(), wordsOf({before[2]}).front());
  EXPECT_EQ(e.line(4).substr(e.line(4).size() - 7), "short d");
  EXPECT_EQ(e.cursor(), std::make_pair(2, col + 1));
  EXPECT_EQ(e.p().insertMode, -1);
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(e.h.rowText(r), trimmed("  " + e.line(r - 1)));
}

TEST(EditInsertFullLine, OnRow24TheTextScrollsAndTheCursorStaysOnItsLine) {
  auto lines = documentOf(26);
  lines[22] = fullLine(75, 'a');
  lines[23] = fullLine(75, 'b', 1);
  const int col = 3 + static_cast<int>(lines[22].find(' ')) + 1;
  EditCase e;
  e.run(lines, "<@24," + std::to_string(col) + ">X", [](Program& p) { p.insertMode = -1; });
  auto expected = wordsOf(lines);
  const auto first = wordsOf({lines.begin(), lines.begin() + 22}).size();
  expected.insert(expected.begin() + static_cast<long>(first) + 1, "X");
  EXPECT_EQ(wordsOf(e.doc()), expected);
  // Line 23 now shows on row 23 (the area scrolled once more for the push
  // from line 24 into line 25).
  const int row = 23 - e.p().topLine + 2;
  EXPECT_EQ(e.cursor(), std::make_pair(row, col + 1));
  EXPECT_EQ(e.h.rowText(row).substr(2, 5), e.line(23).substr(0, 5));
}

TEST(EditInsertFullLine, ALongCascadeKeepsTheTypedLineInView) {
  // 32 full lines from row 20 on: the push runs past row 24 and scrolls so
  // far that line 19 would leave the screen; the view comes back to it.
  auto lines = numberedLines(18);
  for (int i = 0; i < 32; ++i) lines.push_back(fullLine(75, static_cast<char>('a' + i % 26), i));
  lines.push_back("end");
  const int col = 3 + static_cast<int>(lines[18].find(' ')) + 1;
  EditCase e;
  e.run(lines, "<@20," + std::to_string(col) + ">X", [](Program& p) { p.insertMode = -1; });
  auto expected = wordsOf(lines);
  expected.insert(expected.begin() + 36 + 1, "X");
  EXPECT_EQ(wordsOf(e.doc()), expected);
  EXPECT_TRUE(e.errors.empty());
  const int row = 19 - e.p().topLine + 2;
  EXPECT_GE(row, 2);
  EXPECT_EQ(e.cursor(), std::make_pair(row, col + 1));
  EXPECT_EQ(e.h.rowText(row), trimmed("  " + e.line(19)));
}

TEST(EditInsertFullLine, TypingAtTheEndOfAFullLineKeepsTheWordsInOrder) {
  // Insert mode on, the cursor just after the text of a full line: the
  // letters follow the last word to the next line, in the order typed.
  const std::string full = fullLine(75, 'a');
  const size_t cut = full.rfind(' ');
  EditCase e;
  e.run({full, "next line"}, "<@2,78>xyz", [](Program& p) { p.insertMode = -1; });
  EXPECT_EQ(e.doc(),
            (std::vector<std::string>{full.substr(0, cut), full.substr(cut + 1) + "xyz", "next line"}));
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3 + static_cast<int>(e.line(2).size())));
  EXPECT_EQ(e.p().insertMode, 0);
}

TEST(EditWrap, RightMarginAtColumn80StillWraps) {
  // A 78-character line makes F4 put R at 80: the cursor cannot stand at
  // R + 2, so the character typed in column 80 wraps at once; the typing
  // never runs onto the next row's text.
  std::string typed;
  for (int i = 0; i < 24; ++i) typed += " wd" + std::to_string(i);
  const std::vector<std::string> before{std::string(78, 'x'), "abc", "next line"};
  EditCase e;
  e.run(before, "<F4><Enter><#1><@3,6>" + typed);
  EXPECT_EQ(e.p().rightMargin, 80);
  auto expected = wordsOf(before);
  const auto more = wordsOf({typed});
  expected.insert(expected.begin() + 2, more.begin(), more.end());
  EXPECT_EQ(wordsOf(e.doc()), expected);
  EXPECT_EQ(e.doc().back(), "next line");
  for (int i = 1; i <= e.p().lineCount; ++i) EXPECT_LE(rtrimLength(e.p().lines.at(i)), 78) << i;
  EXPECT_TRUE(e.errors.empty());
}

// ---- the line limit

struct LimitRun {
  EditCase e;
  std::vector<std::string> before;
};

void expectLimitShown(EditCase& e, size_t shots = 1) {
  ASSERT_EQ(e.h.shots.size(), shots);
  const auto& s = e.h.shots.front();
  EXPECT_EQ(s.rowText(25), LimitText);
  EXPECT_EQ(s.fg[25][5], palette::Notice);
  ASSERT_GE(e.h.backend.tones.size(), 2u);
  EXPECT_EQ(e.h.backend.tones[0].hz, 900);
  EXPECT_EQ(e.h.backend.tones[0].ms, 275);  // 5 ticks of 18.2 a second
  EXPECT_EQ(e.h.backend.tones[1].hz, 675);
  EXPECT_EQ(e.h.backend.tones[1].ms, 549);  // 10 ticks
  // Afterwards the key legend is back.
  EXPECT_EQ(e.h.row(25).substr(0, 2), "  ");
  EXPECT_EQ(e.h.rowText(25), "  " + toUtf8(e.p().keyLine));
  EXPECT_EQ(e.h.fg(25, 3), palette::Legend);
}

TEST(EditLineLimit, InsertIntoAFullLineIsRefusedAt392Lines) {
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {{"text reaching R", fullLine(75, 'f')}, {"text past R", fullLine(75, 'f') + "gg"}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    auto lines = documentOf(392);
    lines[4] = t.line;
    EditCase e;
    e.run(lines, "<@6,10>X<F10>", [](Program& p) { p.insertMode = -1; });
    expectLimitShown(e);
    EXPECT_EQ(e.doc(), lines);
    EXPECT_EQ(e.cursor(), std::make_pair(6, 10));
    EXPECT_EQ(e.h.backend.tones.size(), 2u);
  }
}

TEST(EditLineLimit, WrapIsRefusedAt392LinesAndTheTextRunsOn) {
  auto lines = documentOf(392, 5);
  EditCase e;
  e.run(lines, "<@6,78>x<F10>y");
  expectLimitShown(e);
  EXPECT_EQ(e.p().lineCount, 392);
  EXPECT_EQ(e.line(5), lines[4] + "xy");
  EXPECT_EQ(e.line(6), "Line 6");
  EXPECT_EQ(e.cursor(), std::make_pair(6, 80));
  // The message came back before each key while the cursor stood past R + 1.
  EXPECT_EQ(e.h.backend.tones.size(), 4u);
  EXPECT_TRUE(e.errors.empty());
}

TEST(EditLineLimit, F8DuringTheMessageRemovesALineAndEditingGoesOn) {
  auto lines = documentOf(392, 5);
  EditCase e;
  e.run(lines, "<@6,10>X<F8>y", [](Program& p) { p.insertMode = -1; });
  EXPECT_EQ(e.p().lineCount, 391);
  EXPECT_EQ(e.line(5), "yLine 6");
  EXPECT_EQ(toUtf8(e.p().erasedLine), lines[4]);
  EXPECT_TRUE(e.errors.empty());
  EXPECT_EQ(e.h.rowText(25), "  " + toUtf8(e.p().keyLine));
}

// Refused keys that come in a burst (a paste) or one after another (a held
// key) never leave the program deaf: each refusal's tones and wait end as
// soon as the next key comes, and the key after them is read at once.
TEST(EditLineLimit, RefusedKeysInARowEndEachRefusalWhenTheNextKeyComes) {
  struct Case {
    const char* name;
    bool burst;  // all in one read, or each typed 100 ms after the last
    long long atMostMs;
  };
  for (const Case& k : {Case{"a burst", true, 2000}, Case{"a held key", false, 61 * 100 + 2000}}) {
    SCOPED_TRACE(k.name);
    Harness h;
    const auto lines = documentOf(392);
    const std::string keys = times("<Enter>", 60) + "<F7>";
    if (k.burst) {
      h.backend.typeBurst(keys);
    } else {
      for (const Key& key : parseKeys(keys)) h.backend.typeKeys({key}, 100);
    }
    h.edit(lines, "");
    EXPECT_EQ(h.rowText(9), "                                SELECT 1 THROUGH 7");
    EXPECT_LE(h.backend.nowMs(), k.atMostMs);
    EXPECT_EQ(h.document(), lines);
    if (k.burst) {
      EXPECT_TRUE(h.backend.tones.empty()) << "a key was waiting at every refusal";
    }
  }
}

// A refused key with nothing behind it sounds both tones in full and leaves
// the message up for its 4 seconds.
TEST(EditLineLimit, ARefusedKeyAloneSoundsBothTonesAndWaitsItsFourSeconds) {
  Harness h;
  long long pressed = -1, legendBack = -1;
  h.probeOnF9([&h, &pressed] { pressed = h.backend.nowMs(); });
  h.backend.onPresent = [&h, &pressed, &legendBack](const Screen& screen) {
    if (pressed < 0 || legendBack >= 0 || screen.at(25, 3).ch != h.p.keyLine[0]) return;
    legendBack = h.backend.nowMs();
  };
  h.edit(documentOf(392), "<F9><Enter>");
  ASSERT_EQ(h.backend.tones.size(), 2u);
  EXPECT_EQ(h.backend.tones[0].ms, 275);
  EXPECT_EQ(h.backend.tones[1].ms, 549);
  ASSERT_GE(pressed, 0);
  EXPECT_EQ(legendBack - pressed, 275 + 549 + 4000);
}

}  // namespace
}  // namespace qp::test
