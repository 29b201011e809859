// The status keys Alt+C (line and page counts) and Alt+T (time and date),
// and Alt+S, the trip to the command interpreter.
#include "Harness.h"

namespace qp::test {
namespace {

// Runs the status keys and the shell key, and checks row 25 while a status text stands and again
// once it has gone. A text lasts until a key comes or its wait ends, so the tests queue <F9>
// behind the status key: it ends the wait, and its probe reads the row before the legend returns.
// Some tests of lines past the limit call showLineInfo directly on a state set up by hand. The
// shell test looks at the screen from the backend's onShell callback instead.
std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

bool legendBack(Harness& h) {
  return h.row(25).find("F1 HELP") != std::string::npos && h.fg(25, 3) == palette::Legend;
}

// Row 25 and its colour at `col` while a status text stands (seen through F9).
struct Look {
  std::string row;
  int colour = 0;
};

TEST(LineInfo, LineFiveOfAHundred) {
  Harness h;
  Look look;
  h.probeOnF9([&] { look = {h.row(25), h.fg(25, 6)}; });
  h.edit(numberedLines(100), times("<Down>", 4) + "<Right><Right><A-c><F9>");
  EXPECT_EQ(look.row, padded("     Editing line 5 of a total of 100 lines.  There are 1 complete pages.   "));
  EXPECT_EQ(look.colour, palette::Heading);
  EXPECT_TRUE(legendBack(h));
  EXPECT_EQ(h.cursorRow(), 6);
  EXPECT_EQ(h.cursorCol(), 5);
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.p.currentLine, 5);
  EXPECT_TRUE(h.backend.tones.empty());
}

TEST(LineInfo, CompletePagesOfFiftySixLines) {
  // Pages are the line count divided by 56, rounded down: 111 lines still give 1, 112 give 2, and
  // the full 392 give 7.
  struct Case {
    int lines, pages;
  } cases[] = {{55, 0}, {56, 1}, {111, 1}, {112, 2}, {392, 7}};
  for (const auto& c : cases) {
    Harness h;
    std::string seen;
    h.probeOnF9([&] { seen = h.row(25); });
    h.edit(numberedLines(c.lines), "<A-c><F9>");
    EXPECT_EQ(seen, padded("     Editing line 1 of a total of " + std::to_string(c.lines) +
                           " lines.  There are " + std::to_string(c.pages) + " complete pages.   "))
        << c.lines;
  }
}

// Alt+C's work on a cursor beyond line 392, called on its own: reaching
// such a line through the keys passes the line-limit message first.
struct BeyondTheLimit {
  Harness h;
  std::string seen;
  std::string row24;
  // `line` must lie from 380 to 402 to fall on rows 2 to 24; 393 gives row 15. F9 is queued before
  // the call so that the wait inside showLineInfo finds it. currentLine is not set here, so the
  // 393 checked later has to come from showLineInfo.
  void show(const std::string& fileName, int line = 393) {
    initialise(h.p);
    h.setDocument(numberedLines(392));
    h.p.fileName = fromUtf8(fileName);
    h.p.topLine = 380;
    h.p.cursorRow = line - 380 + 2;
    h.p.cursorCol = 7;
    h.con.setViewport(EditTop, EditBottom);
    h.con.locate(10, 1);
    h.con.write("row ten");
    h.probeOnF9([&] {
      seen = h.row(25);
      row24 = h.row(24);
    });
    h.type("<F9>");
    showLineInfo(h.p);
  }
};

TEST(LineInfoBeyondTheLimit, NamesTheFileAndSoundsTwoTones) {
  BeyondTheLimit t;
  Harness& h = t.h;
  t.show("A:LETTER.TXT");
  EXPECT_EQ(t.seen, padded("On line 393 of 392 lines in A:LETTER.TXT         No more lines may be entered."));
  ASSERT_EQ(h.backend.tones.size(), 2u);
  EXPECT_EQ(h.backend.tones[0].hz, 900);
  EXPECT_EQ(h.backend.tones[0].ms, 275);  // 5 ticks
  EXPECT_EQ(h.backend.tones[1].hz, 675);
  EXPECT_EQ(h.backend.tones[1].ms, 549);  // 10 ticks
  // Back as it was: legend, viewport, the cursor where it stood.
  EXPECT_TRUE(legendBack(h));
  EXPECT_EQ(h.rowText(10), "row ten");
  EXPECT_EQ(h.cursorRow(), 15);
  EXPECT_EQ(h.cursorCol(), 7);
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.p.currentLine, 393);
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
}

TEST(LineInfoBeyondTheLimit, WithoutAFileName) {
  BeyondTheLimit t;
  t.show("");
  EXPECT_EQ(t.seen, padded("On line 393 of 392 lines in          No more lines may be entered."));
}

TEST(LineInfoBeyondTheLimit, LongFileNamesStayOnRow25) {
  // The fixed words take 28 and 29 of the 80 columns, leaving 23 for name and gap. Fourteen
  // characters keep the usual gap of 9, and 18 leave 5. With the smallest gap, 2, a name has 21
  // columns: "..." and its last 18 characters.
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"A:LETTERS.TXT1", "On line 393 of 392 lines in A:LETTERS.TXT1         No more lines may be entered."},
      // A longer name takes blanks out of the gap, down to two ...
      {"C:\\DOCS\\LETTER.TXT", "On line 393 of 392 lines in C:\\DOCS\\LETTER.TXT" + std::string(5, ' ') +
                                   "No more lines may be entered."},
      // ... and beyond that keeps its end.
      {"C:\\DOCUMENTS\\LETTERS\\JANUARY.TXT",
       "On line 393 of 392 lines in ...ETTERS\\JANUARY.TXT  No more lines may be entered."},
  };
  for (const auto& c : cases) {
    BeyondTheLimit t;
    t.show(c.name);
    EXPECT_EQ(t.seen, c.shown) << c.name;
    EXPECT_EQ(t.row24, t.h.row(24)) << "row 24 untouched: " << c.name;
    EXPECT_EQ(t.h.rowText(24), "") << c.name;
  }
}

TEST(Clock, AltTShowsTimeAndDateFromColumn19) {
  Harness h;
  Look look;
  h.probeOnF9([&] { look = {h.row(25), h.fg(25, 19)}; });
  h.edit(numberedLines(5), "<Down><Right><A-t><F9>");
  EXPECT_EQ(look.row, padded(std::string(18, ' ') + "The Time is 14:05:09 and the Date is 12-21-2026"));
  EXPECT_EQ(look.colour, palette::Notice);
  EXPECT_TRUE(legendBack(h));
  EXPECT_EQ(h.row(25).substr(0, 2), "  ");
  EXPECT_EQ(h.cursorRow(), 3);
  EXPECT_EQ(h.cursorCol(), 4);
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.con.viewTop(), 2);
}

// Words as `wc -w` counts them (runs of characters other than blanks),
// characters without the blanks that end a line, and lines up to the last
// that holds anything.
TEST(WordCount, AltDCountsWordsCharactersAndLines) {
  struct Case {
    std::vector<std::string> lines;
    std::string shown;
  } cases[] = {
      {{"Dear Ann,", "", "  thanks  for  the tea.   "},
       "    The document holds 6 words and 32 characters in 3 lines."},
      // Punctuation and digits are characters of a word; a lone dash is a word.
      {{"it's 9:30 - late", "x"}, "    The document holds 5 words and 17 characters in 2 lines."},
      // Characters, not bytes: an accented letter counts once.
      {{"caf\u00e9 na\u00efve \u00fcber"}, "    The document holds 3 words and 15 characters in 1 lines."},
      // A line of blanks holds no words and no characters, but is a line.
      {{"one", "     ", "two"}, "    The document holds 2 words and 6 characters in 3 lines."},
      {{}, "    The document holds 0 words and 0 characters in 0 lines."},
  };
  for (const auto& c : cases) {
    Harness h;
    Look look;
    h.probeOnF9([&] { look = {h.row(25), h.fg(25, 5)}; });
    h.edit(c.lines, "<Down><Right><A-d><F9>");
    EXPECT_EQ(look.row, padded(c.shown)) << c.shown;
    EXPECT_EQ(look.colour, palette::Notice) << c.shown;
    EXPECT_TRUE(legendBack(h)) << c.shown;
    EXPECT_EQ(h.cursorRow(), 3) << c.shown;
    EXPECT_EQ(h.cursorCol(), 4) << c.shown;
  }
}

TEST(StatusWaits, ThreeSecondsOrUntilAKeyThatIsThenHandled) {
  for (const char* key : {"<A-c>", "<A-t>", "<A-d>"}) {
    Harness h;
    h.edit(numberedLines(5), key);
    EXPECT_EQ(h.backend.nowMs(), 3000) << key;
    EXPECT_TRUE(legendBack(h)) << key;

    Harness k;
    k.type(key);
    k.type("<Down>", 1000);
    k.edit(numberedLines(5), "");
    EXPECT_EQ(k.backend.nowMs(), 1000) << key;
    EXPECT_EQ(k.cursorRow(), 3) << key;
    EXPECT_TRUE(legendBack(k)) << key;
  }
}

TEST(Shell, AltSRunsTheShellAndRedrawsTheEditor) {
  Harness h;
  std::vector<std::string> during;
  int colour = 0;
  h.backend.onShell = [&] {
    for (int r = 1; r <= 25; ++r) during.push_back(h.rowText(r));
    colour = h.fg(2, 21);
  };
  h.edit(numberedLines(10), "<Down><Down><Down><Right><Right><A-s>");
  ASSERT_EQ(h.backend.shells.size(), 1u);
  EXPECT_FALSE(h.backend.shells[0].empty());
  ASSERT_EQ(during.size(), 25u);
  EXPECT_EQ(during[1], "                    Type EXIT and <ENTER> to Return to Quilpen.");
  EXPECT_EQ(colour, palette::Heading);
  for (int r = 1; r <= 25; ++r) {
    if (r == 2) continue;
    EXPECT_EQ(during[static_cast<size_t>(r - 1)], "") << "row " << r;
  }
  // The editor again: ruler, text, legend, the cursor on its row at L.
  EXPECT_EQ(h.con.screen().at(1, 3).ch, 'L');
  EXPECT_EQ(h.con.screen().at(1, 77).ch, 'R');
  for (int r = 2; r <= 11; ++r) EXPECT_EQ(h.rowText(r), "  Line " + std::to_string(r - 1)) << r;
  EXPECT_EQ(h.rowText(12), "");
  EXPECT_EQ(h.fg(2, 3), palette::Text);
  EXPECT_TRUE(legendBack(h));
  EXPECT_EQ(h.cursorRow(), 5);
  EXPECT_EQ(h.cursorCol(), 3);
  EXPECT_TRUE(h.cursorVisible());
  EXPECT_EQ(h.p.currentLine, 4);
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.con.viewTop(), 2);
  EXPECT_EQ(h.con.viewBottom(), 24);
}

}  // namespace
}  // namespace qp::test

namespace qp::test {
namespace {

TEST(LineInfo, BeyondLine392ThroughTheKeys) {
  Harness h;
  std::string seen;
  h.probeOnF9([&] { seen = h.row(25); });
  h.editWith(numberedLines(MaxLines), "<A-f><A-c><F9>", [&] {
    h.p.bookmarkLine = 393;
    h.p.bookmarkCol = 3;
  });
  EXPECT_EQ(seen, padded("On line 393 of 392 lines in DOC.TXT         No more lines may be entered."));
  // Its two tones, then the line-limit message's two in the next cycle.
  ASSERT_GE(h.backend.tones.size(), 2u);
  EXPECT_EQ(h.backend.tones[0].hz, 900);
  EXPECT_EQ(h.backend.tones[1].hz, 675);
}

}  // namespace
}  // namespace qp::test
