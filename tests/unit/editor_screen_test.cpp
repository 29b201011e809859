// The edit screen: ruler and margin markers, text rows, key legend, colours,
// the whole-screen redraw and the cursor shapes.
#include "Harness.h"

namespace qp::test {
namespace {

const std::string kRuler = "----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+-----";
const std::string kLegend = "═════F1 HELP═══F2 SAVE═══F4 MARGIN═══F5 PRINT═══F6 CENTER═══F7 MISC MENU════";

std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Row 1 as the margins (L, R) should show it: line characters, "L", the ruler
// text between the markers, "R", line characters.
std::string expectedRuler(int L, int R) {
  return rep("─", L - 1) + "L" + kRuler.substr(static_cast<size_t>(L), static_cast<size_t>(R - L - 1)) + "R" +
         rep("─", 80 - R);
}

TEST(EditorScreen, RulerShowsTheMarginsOverTheRulerText) {
  struct Case {
    int L, R;
  } cases[] = {{3, 77}, {22, 56}};
  for (const auto& c : cases) {
    Harness h;
    h.editWith(numberedLines(3), "", [&] {
      h.p.leftMargin = c.L;
      h.p.rightMargin = c.R;
    });
    SCOPED_TRACE(testing::Message() << "L " << c.L << " R " << c.R);
    EXPECT_EQ(h.row(1), expectedRuler(c.L, c.R));
    for (int col = 1; col <= 80; ++col) {
      bool marker = col <= c.L || col >= c.R;
      EXPECT_EQ(h.fg(1, col), marker ? palette::RulerMark : palette::Ruler) << "column " << col;
    }
  }
}

TEST(EditorScreen, RulerLandmarks) {
  Harness h;
  h.edit(numberedLines(1), "");
  auto at = [&](int col) { return h.con.screen().at(1, col).ch; };
  EXPECT_EQ(at(3), 'L');
  EXPECT_EQ(at(5), '+');
  EXPECT_EQ(at(75), '+');
  EXPECT_EQ(at(10), '1');
  EXPECT_EQ(at(70), '7');
  EXPECT_EQ(at(77), 'R');
  EXPECT_EQ(at(78), U'─');

  // With L 22 and R 56 the digits 1 and 2 are under the line characters and
  // "L", and "R" covers a "-" of the ruler.
  Harness k;
  k.editWith(numberedLines(1), "", [&] {
    k.p.leftMargin = 22;
    k.p.rightMargin = 56;
  });
  EXPECT_EQ(k.row(1).find('1'), std::string::npos);
  EXPECT_EQ(k.row(1).find('2'), std::string::npos);
  EXPECT_EQ(kRuler[55], '-');
  EXPECT_EQ(k.con.screen().at(1, 56).ch, 'R');
  EXPECT_EQ(k.con.screen().at(1, 22).ch, 'L');
  EXPECT_EQ(k.con.screen().at(1, 21).ch, U'─');
}

TEST(EditorScreen, LayoutAndColours) {
  Harness h;
  h.editWith({"First line", "Second"}, "", [&] {
    h.p.leftMargin = 10;
    h.p.rightMargin = 70;
  });
  EXPECT_EQ(h.rowText(2), std::string(9, ' ') + "First line");
  EXPECT_EQ(h.rowText(3), std::string(9, ' ') + "Second");
  EXPECT_EQ(h.row(25), "  " + kLegend + "  ");
  for (int c = 3; c <= 78; ++c) EXPECT_EQ(h.fg(25, c), palette::Legend) << c;
  for (int c = 10; c <= 19; ++c) EXPECT_EQ(h.fg(2, c), palette::Text) << c;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.bg(r, c), palette::Background) << r << "," << c;
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
}

// redrawScreen called on its own, over a screen full of leftovers.
struct Redraw : ::testing::Test {
  Harness h;
  Program& p = h.p;
  void SetUp() override {
    initialise(p);
    h.setDocument(numberedLines(5));
    h.con.setColour(14);
    for (int r = 1; r <= 25; ++r) {
      h.con.locate(r, 1);
      h.con.write("junk junk junk");
    }
  }
};

TEST_F(Redraw, FiveLinesOnRowsTwoToSixAndBlankBelow) {
  p.cursorRow = 9;
  p.cursorCol = 12;
  p.currentLine = 8;
  redrawScreen(p);
  EXPECT_EQ(h.row(1), expectedRuler(3, 77));
  for (int r = 2; r <= 6; ++r) EXPECT_EQ(h.rowText(r), "  Line " + std::to_string(r - 1)) << r;
  for (int r = 7; r <= 24; ++r) EXPECT_EQ(h.rowText(r), "") << r;
  EXPECT_EQ(h.fg(2, 3), palette::Text);
  // Only columns 3 to 78 of row 25 are rewritten.
  EXPECT_EQ(h.row(25).substr(0, 2), "ju");
  EXPECT_EQ(h.row(25).substr(2, kLegend.size()), kLegend);
  // The cursor is left hidden at the top of the text viewport; the position
  // variables are the caller's.
  EXPECT_FALSE(h.cursorVisible());
  EXPECT_EQ(h.cursorRow(), 2);
  EXPECT_EQ(h.cursorCol(), 1);
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
  EXPECT_EQ(h.con.foreground(), 7);
  EXPECT_EQ(p.cursorRow, 9);
  EXPECT_EQ(p.cursorCol, 12);
  EXPECT_EQ(p.currentLine, 8);
}

TEST_F(Redraw, StartsAtTopLineAndCutsALineTooLongForItsRow) {
  p.lines.set(3, std::u32string(90, U'x'));
  p.topLine = 3;
  redrawScreen(p);
  EXPECT_EQ(h.row(2), "  " + std::string(78, 'x'));  // cut at column 80, no spill
  EXPECT_EQ(h.rowText(3), "  Line 4");
  EXPECT_EQ(h.rowText(4), "  Line 5");
  EXPECT_EQ(h.rowText(5), "");
  p.topLine = 0;  // treated as 1
  redrawScreen(p);
  EXPECT_EQ(h.rowText(2), "  Line 1");
}

TEST(EditorScreen, CursorShapeFollowsInsertModeAndTheLineEnd) {
  struct Case {
    int insertMode;
    const char* keys;
    std::pair<int, int> shape;
  } cases[] = {
      {0, "", {5, 6}},                                             // overwrite over text
      {-1, "", {4, 7}},                                            // insert over text: thick
      {-1, "<End>", {5, 6}},                                       // insert at the line's end: thin
      {-1, "<Right><Right><Right><Right><Right><Right>", {5, 6}},  // moved onto the end
  };
  for (const auto& c : cases) {
    Harness h;
    h.editWith({"abcdef"}, c.keys, [&] { h.p.insertMode = c.insertMode; });
    EXPECT_EQ(h.cursorShape(), c.shape) << c.insertMode << " " << c.keys;
    EXPECT_TRUE(h.cursorVisible()) << c.keys;
  }
}

TEST(EditorScreen, ShowInsertCursorIsThickAndVisible) {
  Harness h;
  h.con.locate(5, 5, false, 5, 6);
  showInsertCursor(h.p);
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.cursorShape(), std::make_pair(4, 7));
}

}  // namespace
}  // namespace qp::test
