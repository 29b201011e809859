// The cursor keys Left, Right, Home, End, Up and Down, and their edges.
#include "Harness.h"

namespace qp::test {
namespace {

// Types key scripts into an editor on a prepared document, then compares the cursor, the top line
// and the stored text with fixed values. Text occupies rows 2 to 24, and row r shows line r +
// topLine - 2. Column 3 is L and 78 is R + 1, so a line of n characters ends with the cursor at 3
// + n. The helper here changes its own copy of a document and counts lines from 1; the line must
// already exist.
std::vector<std::string> withLine(std::vector<std::string> doc, int line, const std::string& text) {
  doc[static_cast<size_t>(line - 1)] = text;
  return doc;
}

// The lengths fix the End columns below: "three" ends at 3 + 5 = 8 and "four words" at 3 + 10 =
// 13.
const std::vector<std::string> kShort = {"one", "two", "three", "four words", "five"};

struct Move {
  const char* what;
  std::vector<std::string> doc;
  // Put in place before the keys run; the cursor itself starts at row 2, column 3.
  int topLine;
  std::string keys;
  int row, col, topAfter;
};

TEST(CursorKeys, Moves) {
  const auto thirty = numberedLines(30);
  // These two lengths sit on either side of the wrap: after 74 characters End stands at 77 and
  // Right still has column 78 to go to, while after 75 End is already at 78 and Right must leave
  // the row.
  const std::string x75(75, 'x'), x74(74, 'x');
  const Move cases[] = {
      {"Left inside a line", kShort, 1, "<Right><Right><Left>", 2, 4, 1},
      {"Left at L of row 5: end of row 4's text", kShort, 1, "<Down><Down><Down><Left>", 4, 8, 1},
      {"Left at L of row 2 does nothing, no scroll back", thirty, 5, "<Left>", 2, 3, 5},
      {"Right up to R + 1 without a wrap", {x74}, 1, "<End><Right>", 2, 78, 1},
      {"Right from R + 1: L of the next row", {x75}, 1, "<End><Right>", 3, 3, 1},
      {"Right from R + 1 on row 24 stays on row 24", withLine(thirty, 23, x75), 1,
       times("<Down>", 22) + "<End><Right>", 24, 3, 1},
      {"Home", kShort, 1, "<Down><Down><Down><End><Home>", 5, 3, 1},
      {"End: just after the text", kShort, 1, "<Down><Down><Down><End>", 5, 13, 1},
      {"End ignores trailing blanks", {"abc   "}, 1, "<End>", 2, 6, 1},
      {"End on blanks goes to L", {"abc", "      "}, 1, "<Down><Right><Right><End>", 3, 3, 1},
      {"Down keeps the column", kShort, 1, "<Right><Right><Down>", 3, 5, 1},
      {"Down on row 24 scrolls one line", numberedLines(10), 1, times("<Down>", 22) + "<Right><Right><Down>",
       24, 5, 2},
      {"Up keeps the column", kShort, 1, "<Down><Down><Right><Up>", 3, 4, 1},
      {"Up on line 1 does nothing", kShort, 1, "<Right><Up>", 2, 4, 1},
      {"Up on row 2 scrolls one line", thirty, 5, "<Right><Up>", 2, 4, 4},
  };
  for (const auto& c : cases) {
    Harness h;
    h.editWith(c.doc, c.keys, [&] { h.p.topLine = c.topLine; });
    EXPECT_EQ(h.cursorRow(), c.row) << c.what;
    EXPECT_EQ(h.cursorCol(), c.col) << c.what;
    EXPECT_EQ(h.p.topLine, c.topAfter) << c.what;
    EXPECT_EQ(h.p.currentLine, c.row + c.topAfter - 2) << c.what;
    EXPECT_EQ(h.p.cursorCol, c.col) << c.what;
  }
}

TEST(CursorKeys, DownOnTheBottomRowScrollsPastTheEndOfTheText) {
  Harness h;
  h.edit(numberedLines(10), times("<Down>", 23));
  EXPECT_EQ(h.p.topLine, 2);
  EXPECT_EQ(h.rowText(2), "  Line 2");
  EXPECT_EQ(h.rowText(10), "  Line 10");
  EXPECT_EQ(h.rowText(11), "");
  EXPECT_EQ(h.p.lineCount, 24);  // the document reaches the cursor
  EXPECT_NE(h.row(25).find("F1 HELP"), std::string::npos);
  EXPECT_EQ(h.con.screen().at(1, 3).ch, 'L');
}

TEST(CursorKeys, RightFromRPlusOneOnRow24DoesNotScroll) {
  Harness h;
  h.edit(withLine(numberedLines(30), 23, std::string(75, 'x')), times("<Down>", 22) + "<End><Right>");
  EXPECT_EQ(h.rowText(2), "  Line 1");
  EXPECT_EQ(h.rowText(24), "  " + std::string(75, 'x'));
  EXPECT_NE(h.row(25).find("F1 HELP"), std::string::npos);
}

TEST(CursorKeys, HomeEmptiesALineOfBlanksAndKeepsText) {
  Harness h;
  // The first Home is pressed on a line with text, the second on one holding only blanks. The
  // emptied line still counts, so the document stays at three lines.
  h.edit({"  abc  ", "     ", "x"}, "<Right><Home><Down><Right><Right><Home>");
  EXPECT_EQ(h.line(1), "  abc  ");
  EXPECT_EQ(h.line(2), "");
  EXPECT_EQ(h.p.lineCount, 3);
  // End on the blanks leaves them in place.
  Harness k;
  k.edit({"abc", "     ", "x"}, "<Down><End>");
  EXPECT_EQ(k.line(2), "     ");
}

TEST(CursorKeys, LeftAtTheMarginUsesTheEndHeldForTheLineAbove) {
  // The last screen's redraw holds a line's end to R + 1, so a line too
  // long for the margins is entered at R + 1, not beyond the screen.
  auto doc = numberedLines(40);
  doc[38] = std::string(80, 'y');
  Harness h;
  h.edit(doc, "<C-End><Home><Left>");
  EXPECT_EQ(h.cursorRow(), 23);
  EXPECT_EQ(h.cursorCol(), 78);
  EXPECT_EQ(h.p.currentLine, 39);
}

TEST(CursorKeys, UpOnRow2WithAnEmptyLastLineDropsItFirst) {
  auto doc = numberedLines(29);
  doc.push_back("");
  Harness h;
  // Runs between the two Ups, since the top line at the end of the script cannot tell which of
  // them scrolled.
  h.probeOnF9([&] { EXPECT_EQ(h.p.topLine, 2) << "the first Up does not scroll"; });
  h.editWith(doc, "<Up><F9><Up>", [&] { h.p.topLine = 2; });
  EXPECT_EQ(h.p.topLine, 1);
  EXPECT_EQ(h.p.lineCount, 29);
  EXPECT_EQ(h.rowText(2), "  Line 1");
  EXPECT_EQ(h.cursorRow(), 2);

  Harness k;
  k.editWith(doc, "<Up>", [&] { k.p.topLine = 2; });
  EXPECT_EQ(k.p.topLine, 2);
  EXPECT_EQ(k.p.lineCount, 29);
  EXPECT_EQ(k.rowText(2), "  Line 2");
}

}  // namespace
}  // namespace qp::test

namespace qp::test {
namespace {

TEST(CursorKeys, UpAndDownSwitchInsertModeOff) {
  struct Case {
    const char* keys;
    int row;
  } cases[] = {
      {"<Down>", 3},
      {"<Down><Down><Up>", 3},
      {"<Up>", 2},  // on line 1 too, before anything else is looked at
  };
  for (const auto& c : cases) {
    Harness h;
    // Insert mode is on as -1 and off as 0.
    h.editWith(kShort, c.keys, [&] { h.p.insertMode = -1; });
    EXPECT_EQ(h.p.insertMode, 0) << c.keys;
    EXPECT_EQ(h.cursorShape(), std::make_pair(5, 6)) << c.keys;
    EXPECT_EQ(h.cursorRow(), c.row) << c.keys;
  }
  // Switched on with Ins: thick over the text, thin again after Down.
  Harness h;
  std::pair<int, int> shape;
  // Reads the shape while insert mode is still on; by the end of the script Down has made it thin
  // again.
  h.probeOnF9([&] { shape = h.cursorShape(); });
  h.edit(kShort, "<Ins><F9><Down>");
  EXPECT_EQ(shape, std::make_pair(4, 7));
  EXPECT_EQ(h.p.insertMode, 0);
  EXPECT_EQ(h.cursorShape(), std::make_pair(5, 6));
}

TEST(CursorKeys, DownOnLine392Refuses) {
  Harness h;
  h.edit(numberedLines(MaxLines), "<C-End><Home><Down>");
  // With the last line on row 24 the top line is 392 - 22 = 370, and the refused Down must leave
  // it there.
  EXPECT_EQ(h.p.topLine, 370);
  EXPECT_EQ(h.cursorRow(), 24);
  EXPECT_EQ(h.cursorCol(), 3);
  EXPECT_EQ(h.p.currentLine, 392);
  EXPECT_EQ(h.p.lineCount, 392);
  EXPECT_EQ(h.rowText(24), "  Line 392");
  ASSERT_EQ(h.backend.tones.size(), 2u);  // the line-limit message
  EXPECT_EQ(h.backend.tones[0].hz, 900);
}

}  // namespace
}  // namespace qp::test
