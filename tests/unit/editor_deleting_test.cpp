// Backspace and Del: each case in the order the keys try them.
#include "editor_fixture.h"

namespace qp::test {
namespace {

using Lines = std::vector<std::string>;

TEST(EditBackspace, InsideTheText) {
  EditCase e;
  e.run({"abcd"}, "<@2,5><BS>");  // on the c
  EXPECT_EQ(trimmed(e.line(1)), "acd");
  EXPECT_EQ(e.cursor(), std::make_pair(2, 4));  // still on the c
  EXPECT_EQ(e.h.rowText(2), "  acd");
}

TEST(EditBackspace, AtOrPastTheEndCutsTheLineBack) {
  struct Case {
    int col;
    bool insert;
    std::string after;
    int cursorCol;
  };
  const Case cases[] = {
      {7, false, "abc", 6},    // just after the d: the d goes
      {7, true, "abc", 6},     // and insert mode goes off
      {17, false, "abcd", 7},  // ten columns past the end: nothing shows, the cursor comes back
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.col);
    EditCase e;
    e.run({"abcd", "next"}, "<@2," + std::to_string(t.col) + "><BS>",
          [&](Program& p) { p.insertMode = t.insert ? -1 : 0; });
    EXPECT_EQ(e.doc(), (Lines{t.after, "next"}));
    EXPECT_EQ(e.cursor(), std::make_pair(2, t.cursorCol));
    EXPECT_EQ(e.p().insertMode, 0);
  }
}

TEST(EditBackspace, AtTheLeftMarginGoesToTheEndOfTheLineAbove) {
  auto lines = numberedLines(6);
  lines[2] = "the third line";
  EditCase e;
  e.run(lines, "<@5,3><BS>");
  EXPECT_EQ(e.doc(), lines);
  EXPECT_EQ(e.cursor(), std::make_pair(4, 3 + 14));
}

TEST(EditBackspace, RemovesAnEmptyLine) {
  auto lines = numberedLines(12);
  lines[8] = "";  // line 9 on row 10
  EditCase e;
  e.run(lines, "<@10,6><BS>");
  auto expected = lines;
  expected.erase(expected.begin() + 8);
  EXPECT_EQ(e.doc(), expected);
  EXPECT_EQ(e.p().lineCount, 11);
  EXPECT_EQ(e.cursor(), std::make_pair(9, 3 + 6));
  EXPECT_EQ(e.h.rowText(10), "  Line 10");
  EXPECT_EQ(e.h.rowText(13), "");
}

TEST(EditBackspace, OnTheTopRowTheViewMovesBack) {
  struct Case {
    const char* name;
    std::string line5;
    std::string after;
    bool emptyLast;
  };
  const Case cases[] = {
      {"two leading blanks go", "  two", "two", false},
      {"an indent of four stays", "    four", "    four", false},
      {"an empty last line is dropped", "five", "five", true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    auto lines = numberedLines(30);
    lines[4] = t.line5;
    if (t.emptyLast) lines.back() = "";
    EditCase e;
    e.run(lines, "<@2,3><BS>", [](Program& p) { p.topLine = 5; });
    EXPECT_EQ(e.p().topLine, 4);
    EXPECT_EQ(e.line(5), t.after);
    EXPECT_EQ(e.p().lineCount, t.emptyLast ? 29 : 30);
    EXPECT_EQ(e.cursor(), std::make_pair(2, 3));
    EXPECT_EQ(e.h.rowText(2), "  Line 4");
    EXPECT_EQ(e.h.rowText(3), trimmed("  " + t.after));
  }
}

TEST(EditBackspace, OnTheTopRowOfLineOneOnlyLeadingBlanksGo) {
  for (const std::string& line : {std::string("   abc"), std::string("abc")}) {
    EditCase e;
    e.run({line, "b"}, "<@2,3><BS>");
    EXPECT_EQ(e.doc(), (Lines{"abc", "b"}));
    EXPECT_EQ(e.p().topLine, 1);
    EXPECT_EQ(e.cursor(), std::make_pair(2, 3));
  }
}

TEST(EditDel, InsideTheText) {
  EditCase e;
  e.run({"abc"}, "<@2,4><Del>");
  EXPECT_EQ(e.line(1), "ac");
  EXPECT_EQ(e.p().lineLength.at(1), 2);
  EXPECT_EQ(e.cursor(), std::make_pair(2, 4));
  EXPECT_EQ(e.h.rowText(2), "  ac");
}

TEST(EditDel, AtTheEndPullsAShortNextLineUp) {
  EditCase e;
  e.run({"hello", "world", "third"}, "<@2,8><Del>");
  EXPECT_EQ(trimmed(e.line(1)), "hello world");
  EXPECT_EQ(e.line(2), "");
  EXPECT_EQ(e.line(3), "third");
  EXPECT_EQ(e.p().lineCount, 3);
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3));
  EXPECT_EQ(e.h.rowText(2), "  hello world");
  EXPECT_EQ(e.h.rowText(3), "");
}

TEST(EditDel, NextLineThatDoesNotFitComesUpAsFarAsItFits) {
  const std::string first = fullLine(60, 'a');
  const std::string second = "b1 b2 b3 b4 b5 b6 b7 b8 b9 b10 b11 b12 b13 b14";
  EditCase e;
  e.run({first, second, "third"}, "<@2,63><Del>");
  const Lines before{first, second, "third"};
  EXPECT_EQ(wordsOf(e.doc()), wordsOf(before));
  const std::string one = trimmed(e.line(1)), two = trimmed(e.line(2));
  EXPECT_LE(one.size(), 75u);
  // As many words as fit came up: the next would not have.
  EXPECT_GT(one.size() + 1 + two.find(' '), 75u);
  EXPECT_EQ(two.substr(0, 1), "b");
  EXPECT_EQ(e.line(3), "third");
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3 + static_cast<int>(two.size())));
}

TEST(EditDel, PressedAgainPullsUpTheLineAfter) {
  // The cursor ends after the rest left on the next line, so a second Del
  // joins the line after that one to it.
  const Lines before{fullLine(70, 'a'), "b1 b2 b3 b4 b5 b6", "c1 c2", "d"};
  EditCase e;
  e.run(before, "<@2,73><Del><Del>");
  EXPECT_EQ(wordsOf(e.doc()), wordsOf(before));
  EXPECT_EQ(trimmed(e.line(2)).substr(trimmed(e.line(2)).size() - 5), "c1 c2");
  EXPECT_EQ(e.line(3), "");
  EXPECT_EQ(e.line(4), "d");
  EXPECT_EQ(e.cursor(), std::make_pair(4, 3));
}

TEST(EditDel, OnTheEmptyLineLeftBehindRemovesIt) {
  EditCase e;
  e.run({"one", "two", "three"}, "<@2,6><Del><Del>");
  EXPECT_EQ(e.doc(), (Lines{"one two", "three"}));
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3));
}

TEST(EditDel, AtTheEndOfTheLastLineTheCursorGoesBelow) {
  EditCase e;
  e.run({"only"}, "<@2,7><Del>");
  EXPECT_EQ(e.line(1), "only ");
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3));
  EXPECT_EQ(e.p().lineCount, 2);  // the key cycle extends the document to the cursor
}

TEST(EditDel, OnRow24TheTextScrollsAndTheCursorStandsAtRPlusOne) {
  auto lines = numberedLines(30);
  lines[22] = fullLine(70, 'a');  // line 23 on row 24
  lines[23] = fullLine(75, 'b', 1);
  EditCase e;
  e.run(lines, "<@24,73><Del>");
  EXPECT_EQ(wordsOf(e.doc()), wordsOf(lines));
  EXPECT_EQ(e.p().topLine, 2);
  EXPECT_EQ(e.cursor(), std::make_pair(24, 78));
  EXPECT_EQ(e.h.rowText(23), trimmed("  " + e.line(23)));
  EXPECT_EQ(e.h.rowText(24), trimmed("  " + e.line(24)));
}

TEST(EditDel, OnAnEmptyMiddleLineRemovesIt) {
  EditCase e;
  e.run({"a", "", "b"}, "<@3,3><Del><A-u>", [](Program& p) { p.erasedLine = U"earlier"; });
  EXPECT_EQ(e.doc(), (Lines{"a", "b"}));
  EXPECT_EQ(e.p().erasedLine, U"");  // so the Alt+U after it did nothing
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3));
  EXPECT_EQ(e.h.rowText(3), "  b");
}

TEST(EditDel, OnAnEmptyLastLineTheDocumentEndsAbove) {
  EditCase e;
  e.run({"a", "b", ""}, "<@4,3><Del>", [](Program& p) { p.erasedLine = U"earlier"; });
  EXPECT_EQ(e.doc(), (Lines{"a", "b"}));
  EXPECT_EQ(e.cursor(), std::make_pair(3, 3));
  EXPECT_EQ(e.p().erasedLine, U"earlier");
}

TEST(EditDel, AtLine392NothingIsPulledPastTheLimit) {
  auto lines = numberedLines(392);
  EditCase e;
  e.run(lines, "<@24,11><Del>", [](Program& p) { p.topLine = 370; });
  EXPECT_EQ(e.doc(), lines);
  EXPECT_EQ(e.p().lineCount, 392);
  EXPECT_EQ(e.h.backend.tones.size(), 2u);
  EXPECT_EQ(e.cursor(), std::make_pair(24, 11));
  EXPECT_TRUE(e.errors.empty());
}

TEST(EditDel, APushThatReachesLine392StopsThereWithNothingLost) {
  // A loaded file can hold lines far wider than the margins. Pulling such a
  // line up into line 391 leaves line 392 still too wide, and there is no
  // line 393 to take its overflow: the push stops there, the line kept whole.
  auto lines = numberedLines(392);
  lines[390] = "aa";
  lines[391] = fullLine(75, 'w') + " " + fullLine(84, 'v');
  EditCase e;
  e.run(lines, "<@23,5><Del>", [](Program& p) { p.topLine = 370; });
  EXPECT_EQ(wordsOf(e.doc()), wordsOf(lines));
  EXPECT_EQ(e.p().lineCount, 392);
  EXPECT_LE(rtrimLength(e.p().lines.at(391)), 75);
  EXPECT_GT(rtrimLength(e.p().lines.at(392)), 75);
  // The message, and again from the next key cycle: the cursor stands after
  // the wide line, past R + 1, where the refused wrap reports the limit.
  EXPECT_EQ(e.h.backend.tones.size(), 4u);
  EXPECT_EQ(e.cursor(), std::make_pair(24, 80));
  EXPECT_TRUE(e.errors.empty());
  for (int i = 393; i <= LineSlots; ++i) EXPECT_EQ(e.p().lines.at(i), U"") << i;
}

}  // namespace
}  // namespace qp::test
