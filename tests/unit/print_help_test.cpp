// F1's PROGRAM HELP screen and the two-page User's Guide it prints.
#include "print_helpers.h"

namespace qp::test {
namespace {

// Types keys at a harness, lets the program's own screens run on them, and compares the screen
// cells and printer bytes that result with texts written out here. The help tests look at F1's
// screen and at the way back from it; the guide tests press P there, then cut the byte stream at
// its form feeds and line ends to check it piece by piece. Helpers turn those lines into key
// entries, so a test can state how many lines a key's description takes. The last tests make the
// printer fail and follow the error trap back to the interrupted screen.
const std::string E = "\x1b", CRLF = "\r\n";

// The keys are queued before the screen starts. The camera is armed inside the callback, just
// ahead of programHelp, so its F9 probe is in place when the help screen reads its first key. Pass
// no camera when only the final state matters.
void openHelp(Harness& h, std::string_view keys, Camera* cam = nullptr) {
  h.type(keys);
  h.runFrom([&h, cam] {
    if (cam) cam->arm(h);
    programHelp(h.p);
  });
}

TEST(HelpScreen, CellForCell) {
  Harness h;
  // With no keys queued nothing answers the help screen, so the checks below see it as it stands
  // while it waits.
  openHelp(h, "");
  // Entry 0 is a filler: screen rows count from 1, so rows[r] is row r. The texts carry no
  // trailing blanks because rowText gives none.
  const char* rows[26] = {
      "",
      "",
      "                                  PROGRAM HELP",
      "",
      " Quilpen lets you compose a new document or edit an old one of up to seven",
      " pages of text.  When you print a file, DOUBLE SIZE prints up to 12¼ pages,",
      " DOUBLE SPACE up to 14 pages, and the other fonts up to seven pages.  Besides",
      " the quick keys shown at the foot of the editing screen, Page Up, Page Down,",
      " F3 (rename the file) and F8 (erase a line) work whenever they are needed.",
      " The Ctrl and Alt keys are described in the User's Guide, which you can print",
      " as the last lines of this screen tell.  After printing a file you can change",
      " the font while the screen shows \"Printing─want another copy?\": press N, then",
      " choose \"5. PRINT the File\" in the MISC MENU to make a new selection, or set",
      " it at the printer's own panel.  Margins can be changed with F4, anywhere from",
      " 3 to 77.  When editing it is better to set the margins before you begin.",
      "      Centered margins are best for Pica, ALL Italics, and Double Space Pica.",
      "           For 8.5 CPI (Characters Per Inch), set margins L=3 and R=64.",
      "              For DOUBLE SIZE (5 CPI) type, set margins L=3 and R=37.",
      "    To Italicize a word or phrase, type [ to begin Italics and ] to end Italics.",
      " Use BOTH brackets only twice on the same line. Brackets will not appear in the",
      " printout.  Note that Quilpen files are saved in plain text (ASCII) format.",
      "                 Print the two page User's Guide by pressing P.",
      "             To continue the program, press any NON-shifting key...",
      "",
      "",
      "",
  };
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.rowText(r), rows[r]) << "row " << r;

  struct Span {
    int row, from, to, fg;
  };
  const int paragraphEnd = 9;  // " 3 to 77." is 9 columns of row 14
  // Colours are checked apart from the text, and spans may run past the last letter. In row 14 the
  // second one covers columns 10 to 76 though the sentence ends in column 73, so the blanks behind
  // it must have the colour too. In row 18 the one-column spans at 41 and 64 are the two brackets.
  std::vector<Span> spans = {{2, 1, 78, palette::Heading},
                             {14, 1, paragraphEnd, palette::Notice},
                             {14, paragraphEnd + 1, paragraphEnd + 67, palette::Heading},
                             {15, 1, 79, palette::Heading},
                             {16, 1, 79, palette::Heading},
                             {17, 1, 79, palette::Heading},
                             {18, 1, 40, palette::Notice},
                             {18, 41, 41, palette::Bright},
                             {18, 42, 63, palette::Notice},
                             {18, 64, 64, palette::Bright},
                             {18, 65, 80, palette::Notice},
                             {19, 1, 79, palette::Notice},
                             {20, 1, 79, palette::Notice},
                             {21, 1, 80, palette::Heading},
                             {22, 1, 80, palette::Heading}};
  for (int r = 4; r <= 13; ++r) spans.push_back({r, 1, 79, palette::Notice});
  for (const Span& s : spans)
    for (int c = s.from; c <= s.to; ++c) EXPECT_EQ(h.fg(s.row, c), s.fg) << s.row << "," << c;
  // ASSERT stops at the first wrong cell; with EXPECT a wrong background could report up to 2000
  // of them.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.bg(r, c), palette::Background) << r << "," << c;
  // The cursor is left at the start of the row below the last text row, 22, and hidden. The colour
  // checked last is the console's current one, which is separate from the colours of the cells
  // already drawn.
  EXPECT_EQ(h.cursorRow(), 23);
  EXPECT_EQ(h.cursorCol(), 1);
  EXPECT_FALSE(h.cursorVisible());
  EXPECT_EQ(h.con.foreground(), 7);
}

TEST(HelpScreen, AnyOtherKeyReentersTheActiveScreen) {
  // A letter, Enter, an arrow, a function key and an Alt combination stand for the keys other than
  // P. A new harness for each one keeps a key from acting on what the one before it left behind.
  for (const char* key : {"x", "<Enter>", "<Up>", "<F9>", "<A-x>"}) {
    Harness h;
    h.type(std::string("<F1>") + key);
    h.run();
    EXPECT_EQ(h.p.activity, ActMainMenu) << key;
    EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos) << key;
    EXPECT_EQ(h.printerBytes(), "") << key;
  }
}

TEST(HelpScreen, BackToAFreshPrinterMenu) {
  Harness h;
  // F1 goes to the printer menu and x to the help screen. The x must be used up there, and the
  // menu must come back without a print job having been started.
  h.type("<F1>x");
  h.runFrom([&h] {
    h.setDocument({"text"});
    h.p.fileName = U"DOC.TXT";
    printerMenu(h.p);
  });
  EXPECT_EQ(h.p.activity, ActPrinterMenu);
  EXPECT_EQ(h.rowText(2), "                                  PRINTER MENU");
  EXPECT_EQ(h.printerBytes(), "");
}

// ------------------------------------------------------------------ guide --

std::vector<std::string> splitLines(const std::string& s) {
  // Starts with one empty line, so the result has one element more than there are line ends:
  // "a\r\nb\r\n" gives "a", "b" and "". Tests that slice the result have to leave out that last
  // empty element. A lone \r or \n stays in the text of its line.
  std::vector<std::string> out{""};
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, CRLF) == 0) {
      out.emplace_back();
      ++i;
    } else {
      out.back() += s[i];
    }
  }
  return out;
}

// One key of the guide, with the number of printed lines its description takes, the line that
// names it included.
struct Entry {
  std::string key;
  int lines;
};

// Key entries: a line with a name in column 3 starts one; lines indented
// further belong to it.
std::vector<Entry> entriesOf(const std::vector<std::string>& lines) {
  std::vector<Entry> out;
  for (const auto& l : lines) {
    if (l.size() > 2 && l[2] != ' ') {
      // The name ends at the first two blanks in a row, so names with single blanks such as "PAGE
      // UP and PAGE DOWN" stay whole. If there is no such gap, end is npos and substr takes the
      // rest of the line.
      size_t end = l.find("  ", 2);
      out.push_back({l.substr(2, end - 2), 1});
    } else if (!out.empty()) {
      // A line that names no key counts towards the entry before it: a DEL line followed by two
      // indented ones becomes {"DEL", 3}. Such lines ahead of the first entry are skipped.
      ++out.back().lines;
    }
  }
  return out;
}

void printTheGuide(Harness& h, const char* p = "P") {
  // F1 opens the help, p picks the guide, and x answers the request to turn the printer on. The
  // script then runs out at the main menu.
  h.type(std::string("<F1>") + p + "x");
  h.run();
}

TEST(Guide, LowerAndUpperCasePPrintTheSameGuide) {
  Harness upper, lower;
  printTheGuide(upper, "P");
  printTheGuide(lower, "p");
  EXPECT_FALSE(upper.printerBytes().empty());
  EXPECT_EQ(upper.printerBytes(), lower.printerBytes());
  EXPECT_EQ(upper.printer.jobs, 1);
  // Then the screen that F1 interrupted, afresh.
  EXPECT_EQ(upper.p.activity, ActMainMenu);
  EXPECT_NE(upper.row(2).find("MAIN MENU"), std::string::npos);
}

// The keys that answer the guide's waits ("press any key when ready", and
// the second while it starts printing) are answers: the editor that comes
// back afterwards reads the next key typed, not them.
TEST(Guide, TheKeysThatAnswerItsWaitsAreNotTyped) {
  struct Case {
    const char* name;
    const char* answers;
    bool insert;
    const char* after;  // the document once "z" is typed afterwards
  };
  // Overwriting puts z in place of the e, giving "zpsilon"; inserting moves the e along, giving
  // "zepsilon". If an x or y leaked into the editor it would show up in the document and the
  // comparison would fail.
  for (const Case& c : {Case{"ready, overwrite", "x", false, "zpsilon"},
                        Case{"ready and printing, overwrite", "xy", false, "zpsilon"},
                        Case{"ready, insert", "x", true, "zepsilon"},
                        Case{"ready and printing, insert", "xy", true, "zepsilon"}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.type(std::string("<F1>P") + c.answers);
    h.type("z", 5000);
    // Insert mode is held as -1 for on and 0 for off, not as 1 or a bool.
    h.editWith({"epsilon"}, "", [&] { h.p.insertMode = c.insert ? -1 : 0; });
    EXPECT_EQ(h.printer.jobs, 1);
    EXPECT_EQ(h.p.activity, ActEditor);
    EXPECT_EQ(h.document(), std::vector<std::string>{c.after});
  }
}

TEST(Guide, StreamStructure) {
  Harness h;
  printTheGuide(h);
  const std::string& s = h.printerBytes();
  ASSERT_EQ(s.substr(0, 2), E + "@");
  const std::string title = std::string(27, ' ') + "User's Guide for Quilpen" + std::string(27, ' ');
  // 27 blanks, 24 letters and 27 blanks. This guards the test's own string, since a slip here
  // would look like a fault in the guide further down.
  ASSERT_EQ(title.size(), 78u);

  // Exactly two form feeds: the first with no line end of its own (page 2
  // opens with its five empty lines), the second followed by one.
  size_t ff1 = s.find('\f'), ff2 = s.find('\f', ff1 + 1);
  ASSERT_NE(ff1, std::string::npos);
  ASSERT_NE(ff2, std::string::npos);
  EXPECT_EQ(s.find('\f', ff2 + 1), std::string::npos);
  EXPECT_EQ(s.substr(ff1 - 2, 2), CRLF) << "the last key line ends before the form feed";
  EXPECT_EQ(s.substr(ff2), "\f\r\n");

  // The form feeds themselves are left out of both pieces, so the indexes below count lines from
  // the start of each page. Page 1 comes to 60 elements and page 2 to 53; the fixed indexes rely
  // on the two size assertions.
  auto page1 = splitLines(s.substr(0, ff1));
  auto page2 = splitLines(s.substr(ff1 + 1, ff2 - ff1 - 1));
  // Page 1: reset, two empty lines, title, ESC F, 24 lines, empty line,
  // heading, 29 key lines (and the empty remainder after the last line end).
  ASSERT_EQ(page1.size(), 1u + 1 + 1 + 1 + 24 + 1 + 1 + 29 + 1);
  EXPECT_EQ(page1[0], E + "@");
  EXPECT_EQ(page1[1], "");
  EXPECT_EQ(page1[2], E + "E" + title);
  EXPECT_EQ(page1[3], E + "F");
  EXPECT_EQ(page1[28], "");
  EXPECT_EQ(page1[29], "                              ***EDITING KEYS***                              ");
  EXPECT_EQ(page1.back(), "");
  // Page 2: five empty lines, "2." in columns 40 and 41, an empty line, the
  // title, ESC F, 10 key lines, empty, heading, 29 lines, empty, the start line.
  ASSERT_EQ(page2.size(), 5u + 1 + 1 + 1 + 1 + 10 + 1 + 1 + 29 + 1 + 1 + 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(page2[static_cast<size_t>(i)], "") << i;
  EXPECT_EQ(page2[5], std::string(39, ' ') + "2." + std::string(37, ' '));
  EXPECT_EQ(page2[6], "");
  EXPECT_EQ(page2[7], E + "E" + title);
  EXPECT_EQ(page2[8], E + "F");
  EXPECT_EQ(page2[19], "");
  EXPECT_EQ(page2[20], "                              ***FUNCTION KEYS***                             ");
  EXPECT_EQ(page2[50], "");
  EXPECT_EQ(page2[51], "      Start by entering QUILPEN at Windows START/RUN, or at a DOS prompt.     ");
  EXPECT_EQ(page2.back(), "");

  // Every body line is 78 characters, so none breaks on the printer.
  std::vector<std::string> body(page1.begin() + 4, page1.begin() + 28);
  body.insert(body.end(), page1.begin() + 30, page1.end() - 1);
  body.insert(body.end(), page2.begin() + 9, page2.begin() + 19);
  body.insert(body.end(), page2.begin() + 21, page2.begin() + 50);
  for (const auto& l : body) EXPECT_EQ(l.size(), 78u) << l;
  // The introduction ends with its centred line.
  EXPECT_EQ(page1[27].find("You may hide your work immediately with F1."), 17u);

  auto keys1 = entriesOf({page1.begin() + 30, page1.end() - 1});
  // The line counts add up to the 29 key lines of page 1, so a line moved from one key to another
  // is noticed even when the total stays right.
  std::vector<Entry> want1 = {{"CURSOR", 1},
                              {"PAGE UP and PAGE DOWN", 1},
                              {"HOME", 1},
                              {"END", 1},
                              {"BACKSPACE", 1},
                              {"DEL", 3},
                              {"INS", 1},
                              {"TAB", 1},
                              {"INS/TAB", 1},
                              {"SPACE", 2},
                              {"INS/SPACE", 1},
                              {"<ENTER>", 3},
                              {"CTRL + HOME", 1},
                              {"CTRL + END", 1},
                              {"CTRL + LEFT ARROW or RIGHT ARROW", 1},
                              {"ALT + A", 1},
                              {"ALT + Z", 1},
                              {"ALT + B", 1},
                              {"ALT + F", 1},
                              {"ALT + C", 1},
                              {"ALT + E", 4}};
  // Must be an ASSERT: the loop indexes keys1 by the size of want1 and would read past the end if
  // entries were missing.
  ASSERT_EQ(keys1.size(), want1.size());
  for (size_t i = 0; i < want1.size(); ++i) {
    EXPECT_EQ(keys1[i].key, want1[i].key);
    EXPECT_EQ(keys1[i].lines, want1[i].lines) << want1[i].key;
  }
  auto keys2 = entriesOf({page2.begin() + 9, page2.begin() + 19});
  std::vector<Entry> want2 = {{"ALT + K", 1}, {"ALT + L", 1}, {"ALT + M", 1}, {"ALT + N", 1},
                              {"ALT + P", 2}, {"ALT + S", 1}, {"ALT + T", 1}, {"ALT + U", 2}};
  ASSERT_EQ(keys2.size(), want2.size());
  for (size_t i = 0; i < want2.size(); ++i) {
    EXPECT_EQ(keys2[i].key, want2[i].key);
    EXPECT_EQ(keys2[i].lines, want2[i].lines) << want2[i].key;
  }
  auto fkeys = entriesOf({page2.begin() + 21, page2.begin() + 50});
  // The last entry is a whole sentence because its line has no double blank before the full stop,
  // so entriesOf takes all of it as the name.
  std::vector<Entry> wantF = {{"F1", 1},  {"F2", 1}, {"F3", 2},
                              {"F4", 11}, {"F5", 5}, {"F6", 1},
                              {"F7", 6},  {"F8", 1}, {"F9, F10, F11 and F12 are unassigned in Quilpen.", 1}};
  ASSERT_EQ(fkeys.size(), wantF.size());
  for (size_t i = 0; i < wantF.size(); ++i) {
    EXPECT_EQ(fkeys[i].key, wantF[i].key);
    EXPECT_EQ(fkeys[i].lines, wantF[i].lines) << wantF[i].key;
  }
}

TEST(Guide, TitlesTakeSeventyNineColumnsAndDoNotBreak) {
  Harness h;
  printTheGuide(h);
  const std::string& s = h.printerBytes();
  // The 78 characters and the letter after ESC make the seventy-nine columns. The search includes
  // the closing line end, so a break put in anywhere inside the title would make it fail.
  const std::string titleLine =
      E + "E" + std::string(27, ' ') + "User's Guide for Quilpen" + std::string(27, ' ') + CRLF;
  size_t first = s.find(titleLine);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(s.find(titleLine, first + 1), std::string::npos);
  EXPECT_EQ(s.find(E + "E", s.find(titleLine, first + 1) + 1), std::string::npos) << "two titles only";
}

TEST(Guide, PromptsBeforePrinting) {
  Harness h;
  Camera cam;
  // Starts as a word the printer would not send, so the later comparison with "" also proves that
  // the probe ran.
  std::string sentAtFirstShot = "unset";
  h.type("<F1>P<F9><F9>x");
  h.runFrom([&] {
    cam.arm(h);
    // Takes the place of the probe cam.arm set. It stores the same rows and also notes what had
    // reached the printer. The test for an empty shots list has to come before the push_back, or
    // the first shot would not be recognised.
    h.probeOnF9([&] {
      std::vector<std::string> rows{""};
      for (int r = 1; r <= 25; ++r) rows.push_back(h.row(r));
      if (cam.shots.empty()) sentAtFirstShot = h.printerBytes();
      cam.shots.push_back(rows);
    });
    mainMenu(h.p);
  });
  ASSERT_EQ(cam.shots.size(), 2u);
  for (int r = 1; r <= 25; ++r) {
    if (r == 20) {
      EXPECT_EQ(cam.shots[0][r], pad80("                Turn the printer on and press any key when ready."));
    } else {
      EXPECT_EQ(cam.shots[0][r], std::string(80, ' ')) << r;
    }
  }
  // Nothing, not even the reset code, may be sent before the user has said that the printer is
  // ready.
  EXPECT_EQ(sentAtFirstShot, "");
  for (int r = 1; r <= 25; ++r) {
    if (r == 22) {
      EXPECT_EQ(cam.shots[1][r], pad80("                     Printing the two page User's Guide."));
    } else {
      EXPECT_EQ(cam.shots[1][r], std::string(80, ' ')) << r;
    }
  }
  EXPECT_EQ(h.p.activity, ActMainMenu);
}

// The printer fails on the first byte: the error trap's message, then the
// screen F1 interrupted.
void failingGuide(Harness& h, std::vector<std::string>& row25AtTrapEnd, int& failures) {
  // Only the printer's failures are counted: after the trap leaves the
  // viewport at rows 11 to 24, the edit set-up's first placement on row 2 is
  // repaired on the way back into the editor.
  h.con.setErrorHandler([&](int n) {
    if (n != 25) return errorTrap(h.p, n);
    // The trap leaves by throwing Transfer, so the catch is the place to read row 25 while the
    // message still stands. The printer is mended there, so what follows does not fail again, and
    // the exception is thrown on because it carries control back to the screen. The handler
    // outlives this function and holds references, so the caller's vector and counter must last
    // for the whole run.
    ++failures;
    try {
      return errorTrap(h.p, n);
    } catch (Transfer&) {
      row25AtTrapEnd.push_back(h.row(25));
      h.printer.failWith = 0;
      throw;
    }
  });
  // The probe does nothing, but F9 still counts as a key and can answer the waits.
  h.probeOnF9([] {});
  h.printer.failWith = 25;
}

TEST(GuideFailure, FromTheMainMenu) {
  Harness h;
  std::vector<std::string> row25;
  int failures = 0;
  // "x" ends the one-second wait and is taken with it, before the printer
  // fails; the message waits for a key pressed after it (F9).
  h.type("<F1>P<F9>x<F9>");
  h.runFrom([&] {
    failingGuide(h, row25, failures);
    mainMenu(h.p);
  });
  // One failure only: the guide stops at the first refused write and does not go on to try the
  // remaining lines.
  EXPECT_EQ(failures, 1);
  ASSERT_EQ(row25.size(), 1u);
  EXPECT_EQ(row25[0], pad80("       Check the printer or the paper/envelope supply-then press any key."));
  EXPECT_EQ(h.printerBytes(), "");
  EXPECT_EQ(h.printer.jobs, 1) << "the cut-short job is still ended";
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
}

TEST(GuideFailure, FromTheEditorRedrawsTheDocument) {
  Harness h;
  std::vector<std::string> row25;
  int failures = 0;
  // The three F9 keys answer the ready prompt, end the short wait while printing starts, and
  // dismiss the printer message, in that order.
  h.editWith({"Dear Ann,", "thank you."}, "<F1>P<F9><F9><F9>", [&] { failingGuide(h, row25, failures); });
  EXPECT_EQ(failures, 1);
  ASSERT_EQ(row25.size(), 1u);
  EXPECT_EQ(row25[0], pad80("       Check the printer or the paper/envelope supply-then press any key."));
  EXPECT_EQ(h.p.activity, ActEditor);
  // The text is back on the screen from row 2, two blanks in. The last check looks at the stored
  // line, which must have come through unchanged as well.
  EXPECT_EQ(h.rowText(2).substr(0, 11), "  Dear Ann,");
  EXPECT_EQ(h.rowText(3).substr(0, 12), "  thank you.");
  EXPECT_EQ(h.line(1), "Dear Ann,");
}

}  // namespace
}  // namespace qp::test
