// Enter, F8 and Alt+U, Alt+K and Alt+P, F6 and Alt+L.
#include "editor_fixture.h"

namespace qp::test {
namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<int, int>;

std::string at(int row, int col) { return "<@" + std::to_string(row) + "," + std::to_string(col) + ">"; }

// Enter on the rows above the bottom one, where the view need not move. When the text on one side
// of the cursor is empty, the cursor ends at column 3 of the following row. When the line is
// really split, it stays on its row.
TEST(EditEnter, CursorTableBelowRow24) {
  struct Case {
    const char* name;
    Lines before;
    Pos from;
    Lines after;
    Pos cursor;
  };
  // For the split lines the expected column is 3 + the length of the left part without its
  // trailing blanks + 1: "abc" gives 7, "hello " gives 3 + 5 + 1 = 9, and a left part of blanks
  // only gives 4.
  const Case cases[] = {
      {"end of the last line",
       numberedLines(9),
       {10, 9},
       [] {
         auto l = numberedLines(9);
         l.push_back("");
         return l;
       }(),
       {11, 3}},
      {"left margin of a line", {"one", "two", "three"}, {3, 3}, {"one", "", "two", "three"}, {4, 3}},
      // A part of blanks only is not empty: left of the cursor is empty only
      // when it stood at L, right of it only at or past the raw end.
      {"in the indent of a line", {"one", "  two", "three"}, {3, 4}, {"one", " ", " two", "three"}, {3, 4}},
      {"after abc, before its three blanks", {"abc   ", "x"}, {2, 6}, {"abc", "   ", "x"}, {2, 7}},
      {"two into four blanks before xyz", {"    xyz", "x"}, {2, 5}, {"  ", "  xyz", "x"}, {2, 4}},
      {"after the raw end's blanks", {"abc   ", "x"}, {2, 9}, {"abc   ", "", "x"}, {3, 3}},
      {"just after a middle line", {"one", "two", "three"}, {3, 6}, {"one", "two", "", "three"}, {4, 3}},
      {"past the end of a middle line",
       {"one", "two", "three"},
       {3, 12},
       {"one", "two", "", "three"},
       {4, 3}},
      {"inside hello world, on the w", {"hello world", "x"}, {2, 9}, {"hello ", "world", "x"}, {2, 9}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EditCase e;
    e.run(t.before, at(t.from.first, t.from.second) + "<Enter>");
    EXPECT_EQ(e.doc(), t.after);
    EXPECT_EQ(e.cursor(), t.cursor);
    // Checks the screen as well as the text, since a split must also redraw the rows below it.
    // Line r - 1 is on row r, which is index r - 2 in the vector; the two blanks are columns 1 and
    // 2, left of the margin.
    for (int r = 2; r <= 1 + static_cast<int>(t.after.size()); ++r)
      EXPECT_EQ(e.h.rowText(r), trimmed("  " + t.after[static_cast<size_t>(r - 2)])) << r;
  }
}

// Enter on the bottom row. The view scrolls by one line, so the split line moves from row 24 to
// row 23 and its right part takes row 24.
TEST(EditEnter, CursorTableOnRow24) {
  struct Case {
    const char* name;
    int col;
    std::string left, right;
    Pos cursor;
  };
  // Line 23 "hello world" on row 24; afterwards row 23 shows it, the cursor
  // always stays on it.
  const Case cases[] = {
      {"next line's end at or left of the cursor", 9, "hello ", "world", {23, 8}},
      {"inside, right of L", 4, "h", "ello world", {23, 5}},
      {"at L", 3, "", "hello world", {23, 3}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    auto lines = numberedLines(30);
    lines[22] = "hello world";
    EditCase e;
    e.run(lines, at(24, t.col) + "<Enter>");
    EXPECT_EQ(e.p().topLine, 2);
    EXPECT_EQ(e.p().lineCount, 31);
    EXPECT_EQ(e.line(23), t.left);
    EXPECT_EQ(e.line(24), t.right);
    EXPECT_EQ(e.line(25), "Line 24");
    EXPECT_EQ(e.cursor(), t.cursor);
    EXPECT_EQ(e.h.rowText(23), trimmed("  " + t.left));
    EXPECT_EQ(e.h.rowText(24), "  " + t.right);
  }
}

TEST(EditEnter, NewLastLineOnRow24Scrolls) {
  EditCase e;
  e.run(numberedLines(23), at(24, 10) + "<Enter>");
  EXPECT_EQ(e.p().topLine, 2);
  EXPECT_EQ(e.p().lineCount, 24);
  EXPECT_EQ(e.cursor(), Pos(24, 3));
  EXPECT_EQ(e.h.rowText(23), "  Line 23");
  EXPECT_EQ(e.h.rowText(24), "");
}

// At the limit of 392 lines Enter must change nothing: the text and the cursor stay as they were,
// and the refusal shows as a message on row 25 with two tones.
TEST(EditEnter, RefusedAt392Lines) {
  const auto lines = numberedLines(392);
  EditCase e;
  e.run(lines, at(6, 5) + "<Enter><F10>");
  EXPECT_EQ(e.doc(), lines);
  ASSERT_EQ(e.h.shots.size(), 1u);  // taken while the message stood
  EXPECT_EQ(e.h.shots[0].rowText(25),
            "    392 lines are max.  You may change/delete lines or Press F7 for options.");
  EXPECT_EQ(e.h.backend.tones.size(), 2u);
  EXPECT_EQ(e.cursor(), Pos(6, 5));
}

// The F10 snapshot separates the two halves: the shot shows the state after F8, the checks on e
// the state after Alt+U. In the shot nine lines fill rows 2 to 10, so row 11 is empty.
TEST(EditErase, F8ThenAltURestoresTheLine) {
  EditCase e;
  e.run(numberedLines(10), at(6, 5) + "<F8><F10><A-u>");
  ASSERT_EQ(e.h.shots.size(), 1u);
  const auto& s = e.h.shots[0];
  EXPECT_EQ(s.rowText(6), "  Line 6");
  EXPECT_EQ(s.rowText(11), "");
  EXPECT_EQ(s.cursorRow, 6);
  EXPECT_EQ(s.cursorCol, 3);
  EXPECT_EQ(e.doc(), numberedLines(10));
  // Putting the line back uses up the stored text, so a further Alt+U has nothing to restore.
  EXPECT_EQ(e.p().erasedLine, U"");
  EXPECT_EQ(e.cursor(), Pos(6, 3));
  EXPECT_EQ(e.h.rowText(6), "  Line 5");
  EXPECT_EQ(e.h.rowText(7), "  Line 6");
}

TEST(EditErase, F8AloneAndTheKeyAfterIt) {
  EditCase e;
  e.run(numberedLines(10), at(6, 5) + "<F8>x");
  auto expected = numberedLines(10);
  expected.erase(expected.begin() + 4);
  expected[4] = "xine 6";  // the letter goes to the line now on the cursor's row
  EXPECT_EQ(e.doc(), expected);
  EXPECT_EQ(e.p().lineCount, 9);
  EXPECT_EQ(e.p().erasedLine, U"Line 5");
  EXPECT_EQ(e.cursor(), Pos(6, 4));
}

// Erasing an empty last line takes it out of the count and moves the cursor up to the new last
// line. The text stored earlier must survive, as an empty line is not worth overwriting it.
TEST(EditErase, F8OnAnEmptyLastLine) {
  EditCase e;
  e.run({"a", "b", ""}, at(4, 3) + "<F8>", [](Program& p) { p.erasedLine = U"kept"; });
  EXPECT_EQ(e.doc(), (Lines{"a", "b"}));
  EXPECT_EQ(e.cursor(), Pos(3, 3));
  EXPECT_EQ(e.p().erasedLine, U"kept");
}

// A last line with text is only emptied and stays in the document, so the result {"a", "b", ""} is
// the state the test above starts from. It takes a second F8 to shorten the document.
TEST(EditErase, F8OnTheLastLineLeavesItEmptyAndCounted) {
  EditCase e;
  e.run({"a", "b", "c"}, at(4, 3) + "<F8>");
  EXPECT_EQ(e.doc(), (Lines{"a", "b", ""}));
  EXPECT_EQ(e.p().erasedLine, U"c");
}

// The first Alt+P inserts the copy above "three" and clears the store, so the second one does
// nothing. The cursor ends just after the pasted text, at 3 + 3 = 6.
TEST(EditCopy, AltKThenAltPTwice) {
  EditCase e;
  e.run({"one", "two", "three"}, at(2, 3) + "<A-k>" + at(4, 3) + "<A-p><A-p>");
  EXPECT_EQ(e.doc(), (Lines{"one", "two", "one", "three"}));
  EXPECT_EQ(e.p().copiedLine, U"");
  EXPECT_EQ(e.cursor(), Pos(4, 6));
  EXPECT_EQ(e.h.rowText(4), "  one");
  EXPECT_EQ(e.h.rowText(5), "  three");
}

// The copy fills the empty last line instead of pushing it down, so the count stays 2 and does not
// become 3.
TEST(EditCopy, AltPOnAnEmptyLastLineDoesNotCountTheEmptyLine) {
  EditCase e;
  e.run({"one", ""}, at(3, 3) + "<A-p>", [](Program& p) { p.copiedLine = U"copy"; });
  EXPECT_EQ(e.line(2), "copy");
  EXPECT_EQ(e.p().lineCount, 2);
}

// The cursor stands inside "two", where a stored line would split the text into "t" and "wo". With
// nothing stored, neither the text nor the cursor may change.
TEST(EditCopy, NothingStoredDoesNothing) {
  for (const char* key : {"<A-u>", "<A-p>"}) {
    SCOPED_TRACE(key);
    EditCase e;
    e.run({"one", "two"}, at(3, 4) + key);
    EXPECT_EQ(e.doc(), (Lines{"one", "two"}));
    EXPECT_EQ(e.cursor(), Pos(3, 4));
    EXPECT_EQ(e.h.rowText(3), "  two");
  }
}

// A refused insertion must not use up the stored text, otherwise it would be lost without ever
// reaching the document.
TEST(EditCopy, RefusedAt392Lines) {
  for (const char* key : {"<A-u>", "<A-p>"}) {
    SCOPED_TRACE(key);
    const auto lines = numberedLines(392);
    EditCase e;
    // Both stores are filled, so the same setup serves either key.
    e.run(lines, at(6, 3) + key, [](Program& p) { p.copiedLine = p.erasedLine = U"stored"; });
    EXPECT_EQ(e.doc(), lines);
    EXPECT_EQ(e.h.backend.tones.size(), 2u);
    EXPECT_EQ(e.p().copiedLine, U"stored");
    EXPECT_EQ(e.p().erasedLine, U"stored");
  }
}

// With the cursor right of the left margin the text left of it stays where
// it is: the line put back goes below it, and the text from the cursor on,
// if there is any, below that. The cursor goes to the line put back.
TEST(EditCopy, CursorRightOfTheMarginKeepsTheTextLeftOfIt) {
  struct Case {
    const char* name;
    std::string key;
    Pos from;
    Lines after;
    Pos cursor;
  };
  // Alt+U leaves the cursor at the start of the restored line, column 3, and Alt+P just after the
  // pasted text: "STORED" has 6 characters, 3 + 6 = 9. In the indent case the text left of the
  // cursor is one blank, which is not split off as Enter would do; the line moves down whole.
  const Case cases[] = {
      {"Alt+U inside a line", "<A-u>", {2, 9}, {"hello ", "STORED", "world", "x"}, {3, 3}},
      {"Alt+U past the end of a line", "<A-u>", {2, 20}, {"hello world", "STORED", "x"}, {3, 3}},
      {"Alt+U in the indent moves the whole line", "<A-u>", {3, 4}, {"hello world", "STORED", "  x"}, {3, 3}},
      {"Alt+P inside a line", "<A-p>", {2, 9}, {"hello ", "STORED", "world", "x"}, {3, 9}},
      {"Alt+P past the end of a line", "<A-p>", {2, 20}, {"hello world", "STORED", "x"}, {3, 9}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // The start text is taken from the expected result: the second line has its indent just in the
    // case that ends with "  x".
    Lines before{"hello world", t.after.back() == "  x" ? "  x" : "x"};
    EditCase e;
    e.run(before, at(t.from.first, t.from.second) + t.key,
          [](Program& p) { p.copiedLine = p.erasedLine = U"STORED"; });
    EXPECT_EQ(e.doc(), t.after);
    EXPECT_EQ(e.cursor(), t.cursor);
    for (int r = 2; r <= 1 + static_cast<int>(t.after.size()); ++r)
      EXPECT_EQ(e.h.rowText(r), trimmed("  " + t.after[static_cast<size_t>(r - 2)])) << r;
  }
}

// Inside a line the stored text and the part right of the cursor each need a line of their own:
// 391 + 2 = 393 is over the limit of 392. The refusal must come before the line is cut, so the
// text is compared whole.
TEST(EditCopy, SplitNeedsTwoLinesAndIsRefusedAt391) {
  const auto lines = numberedLines(391);
  EditCase e;
  e.run(lines, at(6, 5) + "<A-u>", [](Program& p) { p.erasedLine = U"STORED"; });
  EXPECT_EQ(e.doc(), lines);
  EXPECT_EQ(e.p().erasedLine, U"STORED");
  EXPECT_EQ(e.h.backend.tones.size(), 2u);
}

TEST(EditCopy, OnRow24TheViewMovesUp) {
  for (bool atMargin : {true, false}) {
    SCOPED_TRACE(atMargin);
    auto lines = numberedLines(30);
    EditCase e;
    e.run(lines, at(24, atMargin ? 3 : 20) + "<A-u>", [](Program& p) { p.erasedLine = U"STORED"; });
    EXPECT_EQ(e.p().topLine, 2);
    EXPECT_EQ(e.line(atMargin ? 23 : 24), "STORED");
    EXPECT_EQ(e.p().lineCount, 31);
    // Row 24 shows the line below the restored one at the margin, the
    // restored one itself past the end of the text.
    EXPECT_EQ(e.cursor(), Pos(24, 3));
    EXPECT_EQ(e.h.rowText(24), atMargin ? "  Line 23" : "  STORED");
  }
}

TEST(EditCentre, CentreColumnRoundsAHalfToTheEvenNeighbour) {
  struct Case {
    int L, R, len, column;
  };
  // The values follow (L + R - len + 1) / 2. For 3, 77 and 10 that is 71 / 2 = 35.5, which goes up
  // to 36; for 11, 70 and 13 it is 69 / 2 = 34.5, which goes down to 34. Plain integer division or
  // rounding halves up would fail one of them.
  const Case cases[] = {{3, 77, 10, 36}, {3, 77, 11, 35}, {3, 77, 13, 34}, {11, 70, 13, 34},
                        {3, 77, 0, 40},  {3, 77, 75, 3},  {3, 77, 1, 40},  {22, 56, 35, 22}};
  for (const auto& t : cases) {
    Harness h;
    h.p.leftMargin = t.L;
    h.p.rightMargin = t.R;
    h.p.currentLine = 4;
    h.p.lineLength.set(4, t.len);
    EXPECT_EQ(centreColumn(h.p), t.column) << t.L << " " << t.R << " " << t.len;
  }
}

// The old indent and the trailing blank do not count: "abc" has 3 characters, so it starts at (3 +
// 77 - 3 + 1) / 2 = 39. That is 36 blanks in the stored line and 38 on the screen, where columns 1
// and 2 come on top.
TEST(EditCentre, F6CentresAndMovesToTheNextRow) {
  EditCase e;
  e.run({"  abc ", "next"}, at(2, 7) + "<F6>x");
  EXPECT_EQ(e.line(1), std::string(36, ' ') + "abc");
  EXPECT_EQ(e.h.rowText(2), std::string(38, ' ') + "abc");
  EXPECT_EQ(e.line(2), "xext");  // the key after F6 works on the next row
  EXPECT_EQ(e.p().lineCount, 2);
}

// With no next line to go to, F6 appends an empty one and puts the cursor at its left margin.
TEST(EditCentre, F6OnTheLastLineAddsAnEmptyLine) {
  EditCase e;
  e.run({"first", "abc"}, at(3, 3) + "<F6>");
  EXPECT_EQ(e.line(2), std::string(36, ' ') + "abc");
  EXPECT_EQ(e.p().lineCount, 3);
  EXPECT_EQ(e.cursor(), Pos(4, 3));
}

TEST(EditCentre, F6OnRow24StaysAfterTheText) {
  auto lines = numberedLines(30);
  EditCase e;
  e.run(lines, at(24, 3) + "<F6>");
  // The sum is 74, an even number, so integer division gives the exact column and the rounding of
  // halves plays no part.
  const int s = (3 + 77 - 7 + 1) / 2;  // 37: "Line 23" has 7 characters
  EXPECT_EQ(e.line(23), std::string(static_cast<size_t>(s - 3), ' ') + "Line 23");
  EXPECT_EQ(e.cursor(), Pos(24, s + 7));
  EXPECT_EQ(e.p().lineCount, 30);
}

// Margins 11 and 70 leave 60 columns for 65 characters. The centring sum would give a column near
// 8, left of the margin, so the line and the cursor must stay untouched and no error may be
// raised.
TEST(EditCentre, F6LeavesALineWiderThanTheMarginsAlone) {
  const std::string wide = std::string(40, 'w') + " " + std::string(24, 'v');  // 65 > 60
  EditCase e;
  e.run({wide, "next"}, at(2, 15) + "<F6>", [](Program& p) {
    p.leftMargin = 11;
    p.rightMargin = 70;
  });
  EXPECT_EQ(e.line(1), wide);
  EXPECT_EQ(e.h.rowText(2), std::string(10, ' ') + wide);
  EXPECT_EQ(e.cursor(), Pos(2, 15));
  EXPECT_TRUE(e.errors.empty());
}

// Alt+L steps one column right whenever a character is under the cursor, even one it does not
// change, and stays put past the text. "ab" ends at column 4, so column 5 is already past it.
TEST(EditLetterCase, AltLSwapsTheLetterCase) {
  struct Case {
    std::string line;
    int col;
    std::string after;
    int cursorCol;
  };
  const Case cases[] = {
      {"cat", 3, "Cat", 4},
      {"CAT", 4, "CaT", 5},
      {"a1b", 4, "a1b", 5},
      {"ab", 10, "ab", 10},
      {"ab", 5, "ab", 5},
      // Only the letters A to Z change: any other character stays itself.
      {"\u00E9t\u00E9", 3, "\u00E9t\u00E9", 4},
      {"a\u2500b", 4, "a\u2500b", 5},
      {"\u263Ax", 3, "\u263Ax", 4},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.line + " " + std::to_string(t.col));
    EditCase e;
    e.run({t.line}, at(2, t.col) + "<A-l>");
    EXPECT_EQ(e.line(1), t.after);
    EXPECT_EQ(e.cursor(), Pos(2, t.cursorCol));
    EXPECT_EQ(e.h.rowText(2), "  " + t.after);
  }
}

}  // namespace
}  // namespace qp::test
