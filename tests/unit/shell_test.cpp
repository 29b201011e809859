// Start-up, the main menu, the MISC MENU, the quit confirmation, the restart,
// the edit set-up, and the ways in and out of them.
#include "Harness.h"

namespace qp::test {
namespace {

std::string rep(int n, const char* s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string boxRow(int row) {
  std::string inner;
  if (row == 1) inner = "┌" + rep(70, "─") + "┐";
  else if (row == 2) inner = "│  ╔" + rep(64, "═") + "╗  │";
  else if (row == 3) inner = "│  ║  ┌" + rep(58, "─") + "┐  ║  │";
  else if (row == 8) inner = "│  ║  └" + rep(58, "─") + "┘  ║  │";
  else if (row == 9) inner = "│  ╚" + rep(64, "═") + "╝  │";
  else if (row == 10) inner = "└" + rep(70, "─") + "┘";
  else inner = "│  ║  │" + std::string(58, ' ') + "│  ║  │";
  return "    " + inner + "    ";
}

// Replaces the characters from column `col` of a UTF-8 row by `text`.
std::string over(const std::string& utf8Row, int col, const std::string& text) {
  std::string bytes = cp437(utf8Row), t = cp437(text);
  bytes.replace(static_cast<size_t>(col - 1), t.size(), t);
  return toUtf8(bytes);
}

TEST(MainMenu, IsDrawnCellForCell) {
  Harness h;
  h.run();  // no keys: the menu is drawn and waits
  EXPECT_EQ(h.row(1), boxRow(1));
  EXPECT_EQ(h.row(2), over(boxRow(2), 37, "MAIN MENU"));
  EXPECT_EQ(h.row(3), over(boxRow(3), 32, "Today is 12-21-2026"));
  EXPECT_EQ(h.row(4), over(boxRow(4), 30, " Quilpen  Ver 5.4"));
  EXPECT_EQ(h.row(5), boxRow(5));
  EXPECT_EQ(h.row(6), over(boxRow(6), 13, "SELECT: 1) WRITE     2) GET A FILE   3) LIST FILES (DIR)"));
  EXPECT_EQ(h.row(7), over(boxRow(7), 21, "4) PRINT AN ENVELOPE         5) QUIT Quilpen "));
  EXPECT_EQ(h.row(8).substr(0, 31 + 3 * 6), boxRow(8).substr(0, 31 + 3 * 6));
  EXPECT_EQ(cp437(h.row(8)).substr(31, 20), "The Time is 14:05:09");
  EXPECT_EQ(h.row(9), boxRow(9));
  EXPECT_EQ(h.row(10), boxRow(10));
  EXPECT_EQ(h.row(11), "                 Press F1 now or while editing for Program Help.                ");
  for (int r = 12; r <= 25; ++r) EXPECT_EQ(h.rowText(r), "") << r;

  // Colours: frame 9, headings 14, date, title and clock 11, all on blue.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.bg(r, c), palette::Background) << r << "," << c;
  EXPECT_EQ(h.fg(1, 5), palette::Box);
  EXPECT_EQ(h.fg(5, 11), palette::Box);
  EXPECT_EQ(h.fg(10, 76), palette::Box);
  EXPECT_EQ(h.fg(2, 37), palette::Heading);
  EXPECT_EQ(h.fg(2, 36), palette::Box);
  EXPECT_EQ(h.fg(3, 32), palette::Notice);
  EXPECT_EQ(h.fg(4, 31), palette::Notice);
  EXPECT_EQ(h.fg(6, 13), palette::Heading);
  EXPECT_EQ(h.fg(7, 65), palette::Heading);
  EXPECT_EQ(h.fg(8, 32), palette::Notice);
  EXPECT_EQ(h.fg(11, 18), palette::Heading);
  EXPECT_FALSE(h.cursorVisible());
  EXPECT_EQ(h.p.activity, ActMainMenu);
}

TEST(MainMenu, ClockChangesEverySecondWhileItWaits) {
  Harness h;
  h.type("x", 3500);
  h.run();
  // The key came three and a half seconds in; the clock had moved on with
  // each second.
  EXPECT_EQ(cp437(h.row(8)).substr(31, 20), "The Time is 14:05:12");
}

TEST(MainMenu, KeysOtherThanOneToFiveChangeNothing) {
  Harness before;
  before.run();
  Harness h;
  h.type("xQ<Enter><Up><F9>6 0<Esc><A-x>");
  h.run();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(h.row(r), before.row(r)) << r;
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.fg(r, c), before.fg(r, c)) << r << "," << c;
  }
  EXPECT_EQ(h.p.activity, ActMainMenu);
}

TEST(MainMenu, ChoiceFiveClearsThenAsksAndOneEndsTheProgram) {
  Harness h;
  h.type("5");
  h.run();
  EXPECT_EQ(h.rowText(1), "");  // the menu was cleared first
  EXPECT_EQ(h.row(12), "                    SELECT:    1) QUIT Quilpen.                                 ");
  EXPECT_EQ(h.row(13), "                               2) CONTINUE Quilpen.                             ");
  EXPECT_EQ(h.fg(12, 21), palette::Heading);

  Harness q;
  q.type("51");
  q.run();
  EXPECT_TRUE(q.ended);
  EXPECT_EQ(q.exitStatus, 0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(q.rowText(r), "");
}

TEST(QuitConfirm, IgnoresEveryKeyButOneAndTwo) {
  Harness asking;
  asking.type("5xy<Enter>3<F9>");
  asking.run();
  EXPECT_FALSE(asking.ended);
  EXPECT_EQ(asking.rowText(12), "                    SELECT:    1) QUIT Quilpen.");
  Harness h;
  h.type("5xy<Enter>3<F9>2");
  h.run();
  EXPECT_EQ(h.p.activity, ActMiscMenu);
  EXPECT_EQ(h.rowText(3), "                                    MISC MENU");
}

TEST(MainMenu, LeavingForTheMainMenuEmptiesTheDocumentButKeepsThePosition) {
  Harness h;
  h.runFrom([&] {
    h.setDocument({"one", "two", "three"});
    h.p.fileName = U"KEEP.TXT";
    h.p.leftMargin = 11;
    h.p.rightMargin = 70;
    h.p.topLine = 2;
    h.p.cursorRow = 7;
    h.p.bookmarkLine = 2;
    restartAtMainMenu(h.p);
  });
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_EQ(h.p.lineCount, 1);
  EXPECT_EQ(h.p.currentLine, 1);
  EXPECT_EQ(h.line(1), "");
  EXPECT_EQ(h.line(2), "");
  EXPECT_EQ(h.p.fileName, U"");
  EXPECT_EQ(h.p.leftMargin, 11);
  EXPECT_EQ(h.p.rightMargin, 70);
  EXPECT_EQ(h.p.topLine, 2);
  EXPECT_EQ(h.p.cursorRow, 7);
  EXPECT_EQ(h.p.bookmarkLine, 2);
}

const char* kMiscRows[] = {
    nullptr,
    "",
    "",
    "                                    MISC MENU",
    "",
    "          1. SAVE File & QUIT                    2. Get a NEW File",
    "          3. EDIT the File                       4. MAIN MENU (Restart)",
    "          5. PRINT the File          6. QUIT     7. PRINT ENVELOPE",
    "",
    "                                SELECT 1 THROUGH 7",
};

TEST(MiscMenu, F7AtTheMainMenuOpensItCellForCell) {
  Harness h;
  h.type("<F7>");
  h.run();
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(h.rowText(r), kMiscRows[r]) << r;
  for (int r = 10; r <= 25; ++r) EXPECT_EQ(h.rowText(r), "") << r;
  EXPECT_EQ(h.fg(3, 37), palette::Heading);
  EXPECT_EQ(h.fg(5, 11), palette::Notice);
  EXPECT_EQ(h.fg(6, 61), palette::Notice);  // "...MAIN MENU" ends in column 61
  EXPECT_EQ(h.fg(6, 62), palette::Error);   // " (Restart)"
  EXPECT_EQ(h.fg(6, 78), palette::Error);
  EXPECT_EQ(h.fg(7, 11), palette::Notice);
  EXPECT_EQ(h.fg(9, 33), palette::Heading);
  EXPECT_EQ(h.bg(9, 33), palette::Background);
  EXPECT_FALSE(h.cursorVisible());
  EXPECT_EQ(h.cursorRow(), 8);
  EXPECT_EQ(h.cursorCol(), 40);
  EXPECT_EQ(h.p.activity, ActMiscMenu);
}

TEST(MiscMenu, OtherKeysDoNothingAndNothingIsRedrawn) {
  Harness h;
  // F10 is not the program's: a trap of the test's own marks the screen,
  // which a redraw would wipe.
  h.type("<F10><Enter>xq890<Up><F9>");
  h.runFrom([&] {
    h.con.keyTrap(10, [&] {
      h.con.locate(20, 1);
      h.con.write("marker");
    });
    miscMenu(h.p);
  });
  EXPECT_EQ(h.rowText(20), "marker");
  EXPECT_EQ(h.rowText(3), kMiscRows[3]);
  EXPECT_EQ(h.p.activity, ActMiscMenu);
}

TEST(MiscMenu, EditWithNoFileGoesToTheMainMenuEmptyingTheDocument) {
  Harness h;
  h.type("3");
  h.runFrom([&] {
    h.setDocument({"typed but never named"});
    miscMenu(h.p);
  });
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_EQ(h.line(1), "");
  EXPECT_EQ(h.rowText(2).find("MAIN MENU") != std::string::npos, true);
}

TEST(MiscMenu, RestartResetsMarginsAndBookmarkAndShowsTheMainMenu) {
  Harness h;
  h.type("4");
  h.runFrom([&] {
    h.setDocument({"a", "b"});
    h.p.fileName = U"X.TXT";
    h.p.leftMargin = 15;
    h.p.rightMargin = 60;
    h.p.topLine = 9;
    h.p.bookmarkLine = 2;
    h.p.bookmarkCol = 20;
    miscMenu(h.p);
  });
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_EQ(h.p.leftMargin, 3);
  EXPECT_EQ(h.p.rightMargin, 77);
  EXPECT_EQ(h.p.topLine, 1);
  EXPECT_EQ(h.p.bookmarkLine, 0);
  EXPECT_EQ(h.p.bookmarkCol, 3);
  EXPECT_EQ(h.p.fileName, U"");
  EXPECT_EQ(h.p.lineCount, 1);
  EXPECT_EQ(h.line(1), "");
}

TEST(MiscMenu, QuitAsksAndContinueComesBack) {
  Harness asked;
  asked.type("<F7>6");
  asked.run();
  EXPECT_EQ(asked.rowText(12), "                    SELECT:    1) QUIT Quilpen.");
  EXPECT_EQ(asked.rowText(3), "");  // choice 6 clears the whole screen
  Harness back;
  back.type("<F7>62");
  back.run();
  EXPECT_EQ(back.rowText(3), kMiscRows[3]);
  Harness h;
  h.type("<F7>6261");
  h.run();
  EXPECT_TRUE(h.ended);
}

TEST(Traps, F1IsArmedOnlyFromTheFirstMainMenuEntry) {
  Harness h;
  h.type("<F1>");
  h.runFrom([&] {
    // Before the main menu no trap is armed: F1 is an ordinary key.
    EXPECT_EQ(h.con.pollKey(), std::u32string(U"\0;", 2));
    mainMenu(h.p);
  });
  EXPECT_EQ(h.p.activity, ActMainMenu);
}

TEST(Traps, F2ToF8AreArmedOnEveryMainMenuPass) {
  Harness h;
  h.type("<F7>");
  h.runFrom([&] { mainMenu(h.p); });
  EXPECT_EQ(h.p.activity, ActMiscMenu);  // F7 acted at the main menu
}

struct EditSetupCase {
  int lines;
  int rowsDrawn;    // rows 2..rowsDrawn+1 hold text
  int cursorRow;    // where the editor starts on its first entry... (row 2)
  int currentLine;  // as the set-up hands over
};

TEST(EditSetup, DrawsTheDocumentAndHandsOverToTheEditor) {
  for (int n : {5, 40, 0}) {
    Harness h;
    std::vector<std::string> doc;
    for (int i = 1; i <= n; ++i) doc.push_back("line " + std::to_string(i));
    // Stop the editor at its first key poll by giving it no keys: the state
    // the set-up handed over is then what the editor started with.
    h.edit(doc, "");
    int drawn = std::min(n, 23);
    for (int r = 2; r <= 24; ++r) {
      std::string want = r - 1 <= drawn ? "  line " + std::to_string(r - 1) : "";
      EXPECT_EQ(h.rowText(r), want) << n << " lines, row " << r;
    }
    EXPECT_EQ(h.p.activity, ActEditor) << n;
  }
}

TEST(EditSetup, WithNoFileShowsTheMessageAndKeepsTheText) {
  Harness h;
  h.type("", 0);
  h.runFrom([&] {
    h.setDocument({"precious"});
    h.p.fileName.clear();
    h.p.activity = ActEditor;
    reenter(h.p);
  });
  // The message was shown on row 12 and blanked again; the document stayed
  // and is on screen to be edited on.
  EXPECT_EQ(h.line(1), "precious");
  EXPECT_EQ(h.rowText(2), "  precious");
  EXPECT_EQ(h.p.activity, ActEditor);
}

TEST(Reenter, EveryActivityCodeLeadsToItsScreen) {
  struct Case {
    int activity;
    const char* rowText;
    int row;
  } cases[] = {
      {ActNone, "                                    MISC MENU", 3},
      {ActMiscMenu, "                                    MISC MENU", 3},
      {ActSaveQuit, "                    SELECT:    1) QUIT Quilpen.", 12},
      {ActMainMenu, "                                    MAIN MENU", 0},
  };
  for (const auto& c : cases) {
    Harness h;
    h.runFrom([&] {
      h.p.activity = c.activity;
      reenter(h.p);
    });
    if (c.row) {
      EXPECT_EQ(h.rowText(c.row), c.rowText) << c.activity;
    } else {
      EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos) << c.activity;
    }
  }
}

}  // namespace
}  // namespace qp::test
