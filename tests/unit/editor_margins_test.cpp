// The margins dialog of WRITE, the F4 reset, Alt+M and Alt+N.
#include "editor_fixture.h"

namespace qp::test {
namespace {

using Pos = std::pair<int, int>;

// Columns from..from+len-1 of a screen row as code page 437 bytes.
std::string cols(const std::string& utf8Row, int from, int len) {
  // In code page 437 a screen cell is one byte, so a column can be used as a string index. In
  // UTF-8 a frame character takes three bytes and would shift what follows it. Columns count from
  // 1, hence from - 1.
  return cp437(utf8Row).substr(static_cast<size_t>(from - 1), static_cast<size_t>(len));
}

// Runs the margins dialog on its own, without an editor around it. The snapshot keeps the dialog
// as it looked, because by the time run() returns the edit screen has been drawn over it.
struct Dialog {
  Harness h;
  Harness::Shot shot;  // the dialog while its last wait runs
  void run(const std::string& keys) {
    h.snapOnF10();
    // F10 comes after the entries, so the picture is taken in the dialog's last wait, when both
    // margins are already shown.
    h.type(keys + "<F10>");
    h.runFrom([this] {
      askMargins(h.p);
      // askMargins returns when it is done; throwing ScriptEnd here ends the run at that point, so
      // the tests see the screen and the margins just as the dialog left them.
      throw ScriptEnd{};
    });
    if (!h.shots.empty()) shot = h.shots.front();
  }
};

// Checks two screens from one run: the dialog in the snapshot, then the edit screen that replaces
// it. Two empty entries choose the defaults 11 and 70.
TEST(EditMarginsDialog, ScreenAsDrawn) {
  Dialog d;
  d.run("<Enter><Enter>");
  ASSERT_EQ(d.h.shots.size(), 1u);
  const auto& s = d.shot;
  EXPECT_EQ(s.rowText(6), std::string(12, ' ') + "SET THE MARGINS  (Can be changed with F4 while editing)");
  EXPECT_EQ(s.fg[6][13], palette::Text);
  // The frame is 68 columns wide, from 7 to 74: two corners and 66 line characters. The sides
  // checked below are therefore at 7 and 74.
  EXPECT_EQ(cols(s.rows[7], 7, 68), "\xDA" + std::string(66, '\xC4') + "\xBF");
  EXPECT_EQ(cols(s.rows[15], 7, 68), "\xC0" + std::string(66, '\xC4') + "\xD9");
  for (int r = 8; r <= 14; ++r) {
    EXPECT_EQ(cols(s.rows[r], 7, 1), "\xB3") << r;
    EXPECT_EQ(cols(s.rows[r], 74, 1), "\xB3") << r;
    EXPECT_EQ(s.fg[r][74], palette::Box) << r;
  }
  EXPECT_EQ(s.fg[7][7], palette::Box);
  EXPECT_EQ(cols(s.rows[9], 11, 58), "If you just press <ENTER> twice, margins set to 11 and 70.");
  EXPECT_EQ(s.fg[9][11], palette::Notice);
  EXPECT_EQ(cols(s.rows[10], 9, 60), "Select and Enter a value for the LEFT margin, from 3 to 22: ");
  EXPECT_EQ(s.fg[10][9], palette::Heading);
  EXPECT_EQ(cols(s.rows[11], 31, 22), "The LEFT margin is 11 ");
  EXPECT_EQ(s.fg[11][31], palette::Notice);
  EXPECT_EQ(cols(s.rows[12], 9, 62), "Select and Enter a value for the RIGHT margin, from 45 to 77: ");
  EXPECT_EQ(s.fg[12][9], palette::Heading);
  EXPECT_EQ(cols(s.rows[13], 31, 23), "The RIGHT margin is 70 ");
  EXPECT_EQ(s.fg[13][31], palette::Notice);
  EXPECT_FALSE(s.cursorVisible);

  // Afterwards: the edit screen's ruler and legend with the new margins.
  EXPECT_EQ(d.h.p.leftMargin, 11);
  EXPECT_EQ(d.h.p.rightMargin, 70);
  EXPECT_EQ(cols(d.h.row(1), 11, 1), "L");
  EXPECT_EQ(cols(d.h.row(1), 70, 1), "R");
  EXPECT_EQ(d.h.fg(1, 70), palette::RulerMark);
  // Row 12 held the right margin prompt; it must be blank, or parts of the dialog would remain in
  // the text area.
  EXPECT_EQ(d.h.rowText(12), "");
  EXPECT_EQ(d.h.rowText(25), "  " + toUtf8(d.h.p.keyLine));
  // Scrolling is limited to rows 2 to 24 again, which keeps the ruler on row 1 and the legend on
  // row 25 in place.
  EXPECT_EQ(d.h.con.viewTop(), 2);
  EXPECT_EQ(d.h.con.viewBottom(), 24);
  EXPECT_TRUE(d.h.cursorVisible());
  EXPECT_EQ(d.h.p.keyIn, U"");
}

TEST(EditMarginsDialog, Entries) {
  struct Case {
    std::string keys;
    int L, R;
    std::string from;  // the right prompt's lower bound
  };
  // A left entry above 22 becomes 22 and one below 3 becomes the default 11. The right margin's
  // lower bound is L + 34, so L = 5 accepts 39 but turns 38 into the default 70; an entry above 77
  // becomes 77.
  const Case cases[] = {
      {"<Enter><Enter>", 11, 70, "45"},     {"30<Enter><Enter>", 22, 70, "56"},
      {"30<Enter>50<Enter>", 22, 70, "56"}, {"3<Enter>90<Enter>", 3, 77, "37"},
      {"0<Enter>60<Enter>", 11, 60, "45"},  {"-4<Enter>60<Enter>", 11, 60, "45"},
      {"2<Enter>60<Enter>", 11, 60, "45"},  {"5<Enter>39<Enter>", 5, 39, "39"},
      {"5<Enter>38<Enter>", 5, 70, "39"},   {"22<Enter>77<Enter>", 22, 77, "56"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.keys);
    Dialog d;
    d.run(t.keys);
    EXPECT_EQ(d.h.p.leftMargin, t.L);
    EXPECT_EQ(d.h.p.rightMargin, t.R);
    ASSERT_EQ(d.h.shots.size(), 1u);
    // The message fills 22 columns for either number width: a one-digit margin is followed by one
    // more blank.
    EXPECT_EQ(cols(d.shot.rows[11], 31, 22),
              "The LEFT margin is " + std::to_string(t.L) + " " + (t.L < 10 ? " " : ""));
    const std::string prompt = "Select and Enter a value for the RIGHT margin, from " + t.from + " to 77: ";
    EXPECT_EQ(cols(d.shot.rows[12], 9, static_cast<int>(prompt.size())), prompt);
    const std::string right = "The RIGHT margin is " + std::to_string(t.R) + " ";
    EXPECT_EQ(cols(d.shot.rows[13], 31, static_cast<int>(right.size())), right);
  }
}

// After "abc" the 5 must still go to the left prompt. Had the bad entry counted as an answer, 5
// would have reached the right margin's prompt and the left margin would not be 5.
TEST(EditMarginsDialog, AnEntryThatIsNotANumberIsAskedAgain) {
  Dialog d;
  d.run("abc<Enter>5<Enter><Enter>");
  EXPECT_EQ(d.h.p.leftMargin, 5);
  EXPECT_EQ(d.h.p.rightMargin, 70);
}

// ---- F4

TEST(EditMarginsReset, EmptyEntryFitsTheRightMarginToTheLongestLine) {
  struct Case {
    int longest;
    int R;
  };
  // An empty entry sets L to 3. R is then the column of the longest line's last character, 3 + 60
  // - 1 = 62, but at least L + 34: for 20 characters the end would be 22, so R is 37.
  for (auto [longest, R] : {Case{20, 37}, Case{60, 62}, Case{75, 77}}) {
    SCOPED_TRACE(longest);
    EditCase e;
    e.run({"short", std::string(static_cast<size_t>(longest), 'x')}, "<F4><Enter>", [](Program& p) {
      p.leftMargin = 11;
      p.rightMargin = 70;
    });
    EXPECT_EQ(e.p().leftMargin, 3);
    EXPECT_EQ(e.p().rightMargin, R);
    EXPECT_EQ(cols(e.h.row(1), 3, 1), "L");
    EXPECT_EQ(cols(e.h.row(1), R, 1), "R");
    EXPECT_EQ(e.h.rowText(2), "  short");
    EXPECT_EQ(e.cursor(), Pos(2, 3));
  }
}

// From column 20 a line of 70 characters would end at 89. The left margin gives way so that the
// line ends at 77: 77 - 70 + 1 = 8.
TEST(EditMarginsReset, LeftMarginIsLoweredForALongLine) {
  EditCase e;
  e.run({std::string(70, 'x')}, "<F4>20<Enter>");
  EXPECT_EQ(e.p().leftMargin, 8);
  EXPECT_EQ(e.p().rightMargin, 77);
}

// The script has no Enter, which leaves the prompt on the ruler's row to be checked. The margin it
// names is the one in force, 11, not a default.
TEST(EditMarginsReset, PromptOnRow1) {
  EditCase e;
  e.run({"abc"}, "<F4>1", [](Program& p) { p.leftMargin = 11; });
  // The run ends inside the entry: row 1 shows the prompt and what was typed.
  EXPECT_EQ(e.h.rowText(1), "    L now is 11 > Enter a value for the LEFT margin, from 3 to 22: 1");
  EXPECT_EQ(e.h.fg(1, 5), palette::Heading);
}

// The move from 11 to 5 shifts the text and the bookmark by six columns, 15 - 6 = 9. The indent
// belongs to the line and the margin does not: row 2 has 4 margin blanks and 4 of the indent,
// while the stored lines stay the same. R is 5 + 34 = 39, since the longest line ends at 16.
TEST(EditMarginsReset, TextMovesWithItsIndentsAndTheBookmarkFollows) {
  EditCase e;
  e.run({"    indented", "plain"}, "<F4>5<Enter>", [](Program& p) {
    p.leftMargin = 11;
    p.rightMargin = 70;
    p.bookmarkLine = 2;
    p.bookmarkCol = 15;
  });
  EXPECT_EQ(e.p().leftMargin, 5);
  EXPECT_EQ(e.p().rightMargin, 39);
  EXPECT_EQ(e.h.rowText(2), std::string(8, ' ') + "indented");
  EXPECT_EQ(e.h.rowText(3), "    plain");
  EXPECT_EQ(e.p().bookmarkCol, 9);
  EXPECT_EQ(e.doc(), (std::vector<std::string>{"    indented", "plain"}));
}

// The shift alone would put the bookmark at 0 + 17 = 17, left of the text, so the new margin 20 is
// the lower limit.
TEST(EditMarginsReset, BookmarkNeverLeftOfTheNewMargin) {
  EditCase e;
  e.run({"abc"}, "<F4>20<Enter>", [](Program& p) {
    p.leftMargin = 3;
    p.bookmarkCol = 0;
  });
  EXPECT_EQ(e.p().bookmarkCol, 20);
}

// The row is kept but the column is not: the cursor goes to the new margin, column 7, so the "x"
// replaces the first letter of "two". pendingRow must be 0 afterwards, so that no row is left
// waiting for a later key.
TEST(EditMarginsReset, CursorGoesBackToItsRowAndTheNextKeyActsThere) {
  EditCase e;
  e.run({"one", "two", "three"}, "<@3,6><F4>7<Enter>x");
  EXPECT_EQ(e.p().leftMargin, 7);
  EXPECT_EQ(e.line(2), "xwo");
  EXPECT_EQ(e.cursor(), Pos(3, 8));
  EXPECT_EQ(e.p().pendingRow, 0);
}

TEST(EditMarginsReset, LineEndsFollowTheNewMargin) {
  // Backspace at the left margin goes to the end of the line above as it
  // now shows, not where it ended under the old margin.
  EditCase e;
  // "def" now ends at 3 + 3 = 6; under the old margin of 11 the cursor would have gone to 14.
  e.run({"abc", "def", "ghi"}, "<@4,11><F4>3<Enter><#1><BS>", [](Program& p) {
    p.leftMargin = 11;
    p.rightMargin = 70;
  });
  EXPECT_EQ(e.p().leftMargin, 3);
  EXPECT_EQ(e.cursor(), Pos(3, 6));
}

TEST(EditMarginsReset, CountsTextTypedJustBefore) {
  // Typing over the text runs short key cycles; F4 still sees the new length.
  EditCase e;
  // With 60 characters counted, R is 3 + 60 - 1 = 62. A length from before the typing would give
  // the minimum of 37.
  e.run({""}, std::string(60, 'a') + "<F4><Enter>");
  EXPECT_EQ(e.line(1), std::string(60, 'a'));
  EXPECT_EQ(e.p().rightMargin, 62);
}

TEST(EditMarginsReset, RightMarginPastColumn77) {
  // A line of 76 characters puts R at 78: the ruler still fits.
  {
    EditCase e;
    // 3 + 76 - 1 = 78 is past the usual limit of 77 but still on the 80-column screen, so no error
    // occurs and two ruler cells follow the R.
    e.run({std::string(76, 'x')}, "<F4><Enter>");
    EXPECT_EQ(e.p().rightMargin, 78);
    EXPECT_EQ(cols(e.h.row(1), 78, 3), "R\xC4\xC4");
    EXPECT_TRUE(e.errors.empty());
  }
  // A line of 79 characters would put R at 81, off the screen: drawing the
  // marker fails, and the error trap's repair brings R back to 77 and enters
  // the editor again. Nothing is drawn outside the screen, the text stays.
  {
    const std::string wide(79, 'x');
    EditCase e;
    e.run({wide, "next"}, "<F4><Enter>");
    // The one error recorded shows that the repair worked at the first attempt and the editor did
    // not fail again with the margin at 77.
    EXPECT_EQ(e.errors, std::vector<int>{5});
    EXPECT_EQ(e.p().leftMargin, 3);
    EXPECT_EQ(e.p().rightMargin, 77);
    EXPECT_EQ(cols(e.h.row(1), 77, 4), "R\xC4\xC4\xC4");
    EXPECT_EQ(cols(e.h.row(1), 3, 1), "L");
    EXPECT_EQ(e.doc(), (std::vector<std::string>{wide, "next"}));
    // Columns 3 to 80 hold 78 of the 79 characters. The last one has no cell on the screen but
    // must still be in the document.
    EXPECT_EQ(cols(e.h.row(2), 3, 78), wide.substr(0, 78));
    EXPECT_EQ(e.h.rowText(3), "  next");
    EXPECT_EQ(e.p().activity, ActEditor);
  }
}

// ---- Alt+M and Alt+N

TEST(EditMarginsKeys, AltMAndAltNAtTheirBounds) {
  struct Case {
    const char* name;
    std::vector<std::string> doc;
    int L, R;
    std::string key;
    int after;
  };
  // Alt+N stops at the larger of L + 34 and the longest line's last column: 11 + 34 = 45, and 3 +
  // 50 - 1 = 52 for 50 characters. In the last case the 55 typed characters end at 57, so the
  // margin may not move.
  const Case cases[] = {
      {"Alt+M widens", {"abc"}, 3, 70, "<A-m>", 71},
      {"Alt+M stops at 77", {"abc"}, 3, 77, "<A-m>", 77},
      {"Alt+N narrows", {"abc"}, 3, 70, "<A-n>", 69},
      {"Alt+N stops at L + 34", {"abc"}, 11, 45, "<A-n>", 45},
      {"Alt+N stops at the longest line's end", {std::string(50, 'x')}, 3, 52, "<A-n>", 52},
      {"Alt+N one column right of the longest line", {std::string(50, 'x')}, 3, 53, "<A-n>", 52},
      {"Alt+N counts text typed just before", {""}, 3, 57, "<@2,3>" + std::string(55, 'y') + "<A-n>", 57},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EditCase e;
    e.run(t.doc, "<@2,5>" + t.key, [&](Program& p) {
      p.leftMargin = t.L;
      p.rightMargin = t.R;
    });
    EXPECT_EQ(e.p().rightMargin, t.after);
    EXPECT_EQ(cols(e.h.row(1), t.after, 1), "R");
    EXPECT_EQ(cols(e.h.row(1), t.L, 1), "L");
    EXPECT_EQ(e.h.rowText(25), "  " + toUtf8(e.p().keyLine));
    // A key string of five characters is a bare Alt+M or Alt+N; the case that types text first
    // moves the cursor and is left out. Column 5 lies left of a margin of 11, hence the maximum.
    if (t.key.size() == 5) {
      EXPECT_EQ(e.cursor(), Pos(2, std::max(5, t.L)));
    }
  }
}

}  // namespace
}  // namespace qp::test
