// Paging, first and last screen, word moves, top row and last line, and the
// bookmark.
#include "Harness.h"

namespace qp::test {
namespace {

// What a paging key can change, taken at one moment: the view, the cursor and the two outer text
// rows. The rows are kept with the numbers because a view that is counted right may still be drawn
// wrong.
struct Seen {
  int topLine, row, col;
  std::string top, bottom;  // the text rows 2 and 24
  bool operator==(const Seen&) const = default;
};
// Lets a failed comparison print the values in readable form.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "top " << s.topLine << " at " << s.row << "," << s.col << " [" << s.top << "|" << s.bottom
            << "]";
}

// Presses `key` `n` times with a look at the editor after each press.
std::vector<Seen> pressAndLook(Harness& h, const std::vector<std::string>& doc, int topLine,
                               const std::string& start, const std::string& key, int n) {
  std::vector<Seen> seen;
  // F9 is the probe key: it runs this lambda in the middle of the script, so one run yields a
  // whole series of states.
  h.probeOnF9([&] {
    seen.push_back({h.p.topLine, h.cursorRow(), h.cursorCol(), h.rowText(2), h.rowText(24)});
  });
  // The start keys come before the first probe and are not recorded. The view's first line is set
  // before the script begins.
  h.editWith(doc, start + times(key + "<F9>", n), [&] { h.p.topLine = topLine; });
  return seen;
}

std::string lineText(int i) { return "  Line " + std::to_string(i); }
// The expected state for a view that starts at line top. Row 24 is 22 rows below row 2, so it
// shows line top + 22; a row past the end of the text is empty.
Seen view(int top, int row, int col, int lines) {
  return {top, row, col, top <= lines ? lineText(top) : "", top + 22 <= lines ? lineText(top + 22) : ""};
}

TEST(Paging, PageDownThroughAHundredLines) {
  Harness h;
  // A page is 22 lines, so the line from row 24 comes to row 2: 1, 23, 45, 67. The next step would
  // give 89, but the last screen starts at 100 - 22 = 78, where a further press changes nothing.
  // The cursor keeps row 5 and column 6.
  auto seen = pressAndLook(h, numberedLines(100), 1, "<Down><Down><Down><Right><Right><Right>", "<PgDn>", 5);
  EXPECT_EQ(seen, (std::vector<Seen>{view(23, 5, 6, 100), view(45, 5, 6, 100), view(67, 5, 6, 100),
                                     view(78, 5, 6, 100), view(78, 5, 6, 100)}));
}

TEST(Paging, PageUpThroughAHundredLines) {
  Harness h;
  // The same steps upward: 78, 56, 34, 12, and then 1, as 12 - 22 would be before the first line.
  auto seen = pressAndLook(h, numberedLines(100), 78, "<Down><Down><Down><Right><Right><Right>", "<PgUp>", 5);
  EXPECT_EQ(seen, (std::vector<Seen>{view(56, 5, 6, 100), view(34, 5, 6, 100), view(12, 5, 6, 100),
                                     view(1, 5, 6, 100), view(1, 5, 6, 100)}));
}

TEST(Paging, PageDownEdges) {
  struct Case {
    const char* what;
    int lines, topLine;
    std::string keys;
    int topAfter;
  } cases[] = {
      {"23 lines fit on the first screen", 23, 1, "<PgDn>", 1},
      {"24 lines: the last on row 24", 24, 1, "<PgDn>", 2},
      {"cursor on the last line", 100, 78, "<C-End><PgDn>", 78},
      {"cursor below the text, on its last line", 30, 20, times("<Down>", 15) + "<PgDn>", 20},
  };
  for (const auto& c : cases) {
    Harness h;
    h.editWith(numberedLines(c.lines), c.keys, [&] { h.p.topLine = c.topLine; });
    EXPECT_EQ(h.p.topLine, c.topAfter) << c.what;
  }
}

TEST(Paging, PageUpDropsEmptyLinesBelowTheText) {
  // The cursor went below the text; PgUp drops the empty lines that added.
  Harness h;
  h.probeOnF9([&] { EXPECT_EQ(h.p.lineCount, 40); });
  h.editWith(numberedLines(30), times("<Down>", 22) + "<F9><PgUp>", [&] { h.p.topLine = 18; });
  EXPECT_EQ(h.p.topLine, 1);
  EXPECT_EQ(h.p.lineCount, 30);
  EXPECT_EQ(h.cursorRow(), 24);
  EXPECT_EQ(h.rowText(2), "  Line 1");
}

TEST(FirstAndLastScreen, CtrlHome) {
  struct Case {
    const char* what;
    int lines, topLine;
    std::string keys;
    int topAfter, row, col;
  } cases[] = {
      {"first screen already: cursor to the top row", 30, 1, "<Down><Down><Right><C-Home>", 1, 2, 3},
      {"short document scrolled: nothing", 20, 5, "<Down><Right><C-Home>", 5, 3, 4},
      {"long document", 100, 60, "<Down><Right><C-Home>", 1, 2, 3},
  };
  for (const auto& c : cases) {
    Harness h;
    h.editWith(numberedLines(c.lines), c.keys, [&] { h.p.topLine = c.topLine; });
    EXPECT_EQ(h.p.topLine, c.topAfter) << c.what;
    EXPECT_EQ(h.cursorRow(), c.row) << c.what;
    EXPECT_EQ(h.cursorCol(), c.col) << c.what;
    EXPECT_EQ(h.rowText(2), "  Line " + std::to_string(c.topAfter)) << c.what;
  }
}

TEST(FirstAndLastScreen, CtrlHomeDrawsTheFirstPageAndTrimsTheEnd) {
  auto doc = numberedLines(40);
  doc.insert(doc.end(), {"", "", ""});
  Harness h;
  h.editWith(doc, "<C-Home>", [&] { h.p.topLine = 30; });
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(h.rowText(r), "  Line " + std::to_string(r - 1));
  EXPECT_EQ(h.p.lineCount, 40);
  EXPECT_TRUE(h.cursorVisible());
}

TEST(FirstAndLastScreen, CtrlEnd) {
  // Ten lines: the cursor goes to row 11, column kept, the view unchanged.
  Harness h;
  h.edit(numberedLines(10), "<Right><Right><C-End>");
  EXPECT_EQ(h.cursorRow(), 11);
  EXPECT_EQ(h.cursorCol(), 5);
  EXPECT_EQ(h.p.topLine, 1);
  // Forty lines: lines 18 to 40, the cursor just after the text of line 40.
  Harness k;
  k.edit(numberedLines(40), "<Right><Right><C-End>");
  EXPECT_EQ(k.p.topLine, 18);
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(k.rowText(r), "  Line " + std::to_string(r + 16));
  EXPECT_EQ(k.cursorRow(), 24);
  EXPECT_EQ(k.cursorCol(), 10);
  EXPECT_EQ(k.p.currentLine, 40);
}

TEST(FirstAndLastScreen, CtrlEndKeepsEmptyLinesTheCursorAdded) {
  // The cursor stands on row 24 below a 30-line text (lines 31 to 42 empty):
  // the last screen ends at the cursor's line.
  Harness h;
  // 20 + 22 = 42 is the cursor's line and now the last one, so its screen starts at 20 and nothing
  // moves. Unlike PgUp and Ctrl+Home, Ctrl+End does not trim these lines.
  h.editWith(numberedLines(30), times("<Down>", 22) + "<C-End>", [&] { h.p.topLine = 20; });
  EXPECT_EQ(h.p.lineCount, 42);
  EXPECT_EQ(h.p.topLine, 20);
  EXPECT_EQ(h.cursorRow(), 24);
  EXPECT_EQ(h.cursorCol(), 3);
}

TEST(WordMoves, ThreeFiveFiveThree) {
  // Words start at columns 3, 7, 13 and 19; the text ends at column 22.
  const std::vector<std::string> doc = {"abc defgh ijklm nop"};
  std::vector<int> cols;
  Harness h;
  h.probeOnF9([&] { cols.push_back(h.cursorCol()); });
  // Five moves each way, with a look after each. The fifth in either direction has nowhere to go
  // and repeats the fourth: 22 at the end of the text, 3 at its start.
  h.edit(doc, times("<C-Right><F9>", 5) + "<C-Left><F9><C-Left><F9><C-Left><F9><C-Left><F9><C-Left><F9>");
  EXPECT_EQ(cols, (std::vector<int>{7, 13, 19, 22, 22, 19, 13, 7, 3, 3}));
}

TEST(WordMoves, IndentBlanksAndBeyondTheText) {
  struct Case {
    const char* what;
    std::string line;
    std::string keys;
    // A line's text starts at column 3, so 47 steps right lead to column 50 and Ctrl+Right then
    // goes back to 3 + 27 = 30. In "ab    cd" the first Ctrl+Left goes from the end to "cd" at 9,
    // the second just one column, to the blank at 8.
    int col;
  } cases[] = {
      {"four-blank indent", "    word here", "<C-Right>", 7},
      {"two-blank indent: just after the next blank", "  word", "<C-Right>", 5},
      {"back from beyond the text to its end", std::string(27, 'a'), times("<Right>", 47) + "<C-Right>", 30},
      {"left from beyond the text to the last word", "ab cd", times("<Right>", 20) + "<C-Left>", 6},
      {"left through a run of blanks stops inside it", "ab    cd", "<End><C-Left><C-Left>", 8},
  };
  for (const auto& c : cases) {
    Harness h;
    h.edit({c.line}, c.keys);
    EXPECT_EQ(h.cursorCol(), c.col) << c.what;
    EXPECT_EQ(h.cursorRow(), 2) << c.what;
  }
}

// Alt+A moves the cursor to row 2 in its column and leaves the view alone, so the current line is
// the view's first, 30.
TEST(TopAndLastRow, AltA) {
  Harness h;
  h.editWith(numberedLines(100), "<Down><Down><Right><Right><A-a>", [&] { h.p.topLine = 30; });
  EXPECT_EQ(h.cursorRow(), 2);
  EXPECT_EQ(h.cursorCol(), 5);
  EXPECT_EQ(h.p.currentLine, 30);
  EXPECT_EQ(h.p.topLine, 30);
  // Empty lines the cursor added below the text go.
  Harness k;
  k.edit(numberedLines(3), times("<Down>", 8) + "<A-a>");
  EXPECT_EQ(k.cursorRow(), 2);
  EXPECT_EQ(k.p.lineCount, 3);
}

TEST(TopAndLastRow, AltZ) {
  struct Case {
    int lines;
    int row;
  } cases[] = {{10, 11}, {100, 24}};
  for (const auto& c : cases) {
    Harness h;
    h.edit(numberedLines(c.lines), "<Right><Right><A-z>");
    EXPECT_EQ(h.cursorRow(), c.row) << c.lines;
    EXPECT_EQ(h.cursorCol(), 5) << c.lines;
    EXPECT_EQ(h.p.topLine, 1) << c.lines;
    EXPECT_EQ(h.p.currentLine, c.row - 1) << c.lines;
  }
}

const char* kBookmarkNotice =
    "                                Bookmark is set.                              ";

TEST(Bookmark, AltBShowsTheNoticeForOneSecond) {
  Harness h;
  std::string shown;
  int colour = 0;
  long long at = -1;
  h.probeOnF9([&] {
    shown = h.row(25);
    colour = h.fg(25, 33);
    at = h.backend.nowMs();
  });
  h.type("<Down><Right><A-b>");
  h.type("<F9>", 400);
  h.edit(numberedLines(10), "");
  EXPECT_EQ(shown, std::string(kBookmarkNotice) + "  ");
  EXPECT_EQ(colour, palette::Notice);
  EXPECT_EQ(at, 400);
  EXPECT_NE(h.row(25).find("F1 HELP"), std::string::npos);
  EXPECT_EQ(h.fg(25, 3), palette::Legend);
  EXPECT_EQ(h.p.bookmarkLine, 2);
  EXPECT_EQ(h.p.bookmarkCol, 4);
  EXPECT_EQ(h.cursorRow(), 3);
  EXPECT_EQ(h.cursorCol(), 4);
  EXPECT_TRUE(h.cursorVisible());

  // No key: the whole second.
  Harness k;
  k.edit(numberedLines(10), "<A-b>");
  // With no further key the clock has moved by the full 1000 ms, so the wait is neither skipped
  // nor prolonged.
  EXPECT_EQ(k.backend.nowMs(), 1000);
  EXPECT_NE(k.row(25).find("F1 HELP"), std::string::npos);
}

// The clock stops at 250, so the key cuts the wait short. It is also not swallowed: the cursor is
// on row 3, while the bookmark keeps the line from before the move.
TEST(Bookmark, KeyPressedDuringTheNoticeEndsItAndIsHandled) {
  Harness h;
  h.type("<A-b>");
  h.type("<Down>", 250);
  h.edit(numberedLines(10), "");
  EXPECT_EQ(h.backend.nowMs(), 250);
  EXPECT_EQ(h.cursorRow(), 3);
  EXPECT_EQ(h.p.bookmarkLine, 1);
  EXPECT_NE(h.row(25).find("F1 HELP"), std::string::npos);
}

TEST(Bookmark, AltFOnAndOffTheScreen) {
  // On the screen: back to its row and column.
  Harness h;
  // The bookmark is set on row 5, column 5. Two steps down and Home take the cursor to row 7,
  // column 3, so both parts of the position have to be restored.
  h.edit(numberedLines(100), "<Down><Down><Down><Right><Right><A-b><Down><Down><Home><A-f>");
  EXPECT_EQ(h.cursorRow(), 5);
  EXPECT_EQ(h.cursorCol(), 5);
  EXPECT_EQ(h.p.topLine, 1);

  // Off the screen: line 40 comes to the top row.
  Harness k;
  k.editWith(numberedLines(100), times("<Down>", 10) + times("<Right>", 4) + "<A-b><C-Home><A-f>",
             [&] { k.p.topLine = 30; });
  EXPECT_EQ(k.p.bookmarkLine, 40);
  EXPECT_EQ(k.p.topLine, 40);
  EXPECT_EQ(k.rowText(2), "  Line 40");
  EXPECT_EQ(k.rowText(24), "  Line 62");
  EXPECT_EQ(k.cursorRow(), 2);
  EXPECT_EQ(k.cursorCol(), 7);
  EXPECT_EQ(k.p.currentLine, 40);
}

// A second harness runs the same keys without Alt+F and serves as the reference, so all 25 rows
// can be compared without spelling them out.
TEST(Bookmark, AltFWithNoBookmarkDoesNothing) {
  Harness base, h;
  base.editWith(numberedLines(100), "<Down><Right>", [&] { base.p.topLine = 30; });
  h.editWith(numberedLines(100), "<Down><Right><A-f>", [&] { h.p.topLine = 30; });
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.row(r), base.row(r)) << r;
  EXPECT_EQ(h.cursorRow(), base.cursorRow());
  EXPECT_EQ(h.cursorCol(), base.cursorCol());
  EXPECT_EQ(h.p.topLine, 30);
}

TEST(Bookmark, BookmarkBeyondAShortenedTextIsStillJumpedTo) {
  Harness h;
  h.editWith(numberedLines(30), "<A-f>", [&] {
    h.p.bookmarkLine = 50;
    h.p.bookmarkCol = 6;
  });
  EXPECT_EQ(h.p.topLine, 50);
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(h.rowText(r), "") << r;
  EXPECT_EQ(h.cursorRow(), 2);
  EXPECT_EQ(h.cursorCol(), 6);
  EXPECT_EQ(h.p.lineCount, 50);  // extended to the cursor's line
  EXPECT_EQ(h.line(30), "Line 30");
}

}  // namespace
}  // namespace qp::test

namespace qp::test {
namespace {

TEST(Bookmark, ViewNeverReachesPastTheLastLineSlot) {
  // Bookmarks chained beyond the limit (each jump shows 22 more lines past
  // 392) reach line 414; jumping there and going down must not bring a
  // line past slot 420 onto the screen, where it could not be read.
  Harness h;
  h.editWith(numberedLines(MaxLines), "<A-f>" + times("<Down>", 10) + "<Right>", [&] {
    h.p.bookmarkLine = 414;
    h.p.bookmarkCol = 3;
  });
  EXPECT_EQ(h.p.topLine, LineSlots - 22);
  EXPECT_EQ(h.cursorRow(), 24);
  EXPECT_EQ(h.p.currentLine, LineSlots);
  EXPECT_EQ(h.cursorCol(), 4);
  EXPECT_EQ(h.line(392), "Line 392");
  // Still in the editor: reaching the last slot has not thrown the program out of it.
  EXPECT_EQ(h.p.activity, ActEditor);

  // The bookmark itself shows on its row below the top.
  Harness k;
  k.editWith(numberedLines(MaxLines), "<A-f>", [&] {
    k.p.bookmarkLine = 410;
    k.p.bookmarkCol = 8;
  });
  EXPECT_EQ(k.p.topLine, 398);
  EXPECT_EQ(k.cursorRow(), 14);
  EXPECT_EQ(k.cursorCol(), 8);
}

}  // namespace
}  // namespace qp::test
