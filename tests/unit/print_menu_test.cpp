// The PRINTER MENU: its screen, the page counts, and the print jobs of its
// five styles (pitch codes, page breaks, page numbers, the copy prompt).
#include "print/Printing.h"
#include "print_helpers.h"

namespace qp::test {
namespace {

// Drives the printer menu with typed keys over a small named document and compares the screen, the
// next screen reached and the exact printer bytes with expected ones. Expected jobs are put
// together from the same parts throughout: a set-up header with the pitch code, a top margin, the
// lines, a form feed for each page and closing codes. Page counts are checked three ways, by
// pagesFor, on the menu's own line and by splitting a real job at its form feeds, so the three
// must agree. The last tests cover the note a printer can return and a printer that fails.
const std::string E = "\x1b", CRLF = "\r\n", FF = "\f";
// The ESC/P codes for italics on and italics off.
const std::string I4 = E + "4", I5 = E + "5";

// Numbers start at 1, so the page a line belongs on can be worked out from its text. Zero gives an
// empty document.
std::vector<std::string> numberedLines(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("line " + std::to_string(i));
  return v;
}

// Opens the printer menu over a named document and types `keys`.
void openMenu(Harness& h, const std::vector<std::string>& lines, std::string_view keys,
              Camera* cam = nullptr) {
  h.type(keys);
  // The lines are captured by value and set inside the callback, just before the menu opens. The
  // file name matters: without one the menu shows a message and goes to the main menu.
  h.runFrom([&h, lines, cam] {
    if (cam) cam->arm(h);
    h.setDocument(lines);
    h.p.fileName = U"DOC.TXT";
    printerMenu(h.p);
  });
}

std::vector<std::string> splitOn(const std::string& s, char c) {
  // Gives one piece more than there are separators: a text that ends with the separator has an
  // empty last piece, which pagesOf relies on.
  std::vector<std::string> out{""};
  for (char ch : s) {
    if (ch == c) out.emplace_back();
    else out.back() += ch;
  }
  return out;
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  // Steps on by the length of the match, so matches do not overlap. The text searched for must not
  // be empty, or the search would stay where it is.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// ---------------------------------------------------------------- counts --

TEST(PrinterMenuCounts, PagesForEachSpacing) {
  struct Case {
    int lines, single, dbl, size;
  };
  // The cases sit on both sides of the page limits: 28 lines fill one double spaced page and 29
  // need a second; 56 and 57 do the same for single spacing. A part page counts as a whole one, so
  // 392 lines at 32 a page, 12.25 pages, give 13. No lines give no page.
  for (Case c : {Case{0, 0, 0, 0}, Case{1, 1, 1, 1}, Case{10, 1, 1, 1}, Case{28, 1, 1, 1}, Case{29, 1, 2, 1},
                 Case{56, 1, 2, 2}, Case{57, 2, 3, 2}, Case{100, 2, 4, 4}, Case{392, 7, 14, 13}}) {
    EXPECT_EQ(pagesFor(c.lines, 56), c.single) << c.lines;
    EXPECT_EQ(pagesFor(c.lines, 28), c.dbl) << c.lines;
    EXPECT_EQ(pagesFor(c.lines, 32), c.size) << c.lines;
  }
}

TEST(PrinterMenuCounts, PageCountLine) {
  struct Case {
    int lines;
    const char* row8;
  };
  // The blanks are part of the check. With 10 lines all three counts are 1 and two blanks follow
  // each figure; with 56 lines only the first count is 1 and one blank follows. The second and
  // third figures take two columns, so 2 and 14 line up.
  for (Case c : {Case{0, "    FILE Prints: 0 SINGLE SPACE,  0 DOUBLE SPACE, or  0 DOUBLE SIZE page(s)."},
                 Case{10, "    FILE Prints: 1  SINGLE SPACE,  1  DOUBLE SPACE, or  1  DOUBLE SIZE page(s)."},
                 Case{56, "    FILE Prints: 1 SINGLE SPACE,  2 DOUBLE SPACE, or  2 DOUBLE SIZE page(s)."},
                 Case{100, "    FILE Prints: 2 SINGLE SPACE,  4 DOUBLE SPACE, or  4 DOUBLE SIZE page(s)."},
                 Case{392, "    FILE Prints: 7 SINGLE SPACE, 14 DOUBLE SPACE, or 13 DOUBLE SIZE page(s)."}}) {
    Harness h;
    openMenu(h, numberedLines(c.lines), "");
    EXPECT_EQ(h.rowText(8), c.row8) << c.lines;
  }
}

// ---------------------------------------------------------------- screen --

TEST(PrinterMenuScreen, CellForCell) {
  Harness h;
  // 392 lines is seven full pages of 56, which brings the two-digit counts into row 8.
  openMenu(h, numberedLines(392), "");
  EXPECT_EQ(h.p.activity, ActPrinterMenu);
  const std::vector<std::string> rows = {
      "",
      "",
      "                                  PRINTER MENU                                  ",
      "    DOUBLE SPACE max 14 pages; DOUBLE SIZE max 13 pages; Others, max 7 pages. ",
      "      1. PICA                                 5. 8.5 CPI (Set L=3 & R=64)     ",
      "      2. ALL text in ITALICS.                 6. Go to MISC MENU",
      "      3. DOUBLE SPACE PICA                    7. EDIT the file",
      "      4. DOUBLE SIZE (Set L=3 & R=37)",
      "    FILE Prints: 7 SINGLE SPACE, 14 DOUBLE SPACE, or 13 DOUBLE SIZE page(s).",
      "",
      "                                  SELECT 1 TO 7                               ",
  };
  for (int r = 1; r <= 25; ++r) {
    // Rows after the last one listed are expected to be blank. These texts are plain ASCII, so
    // padding to 80 bytes is the same as padding to 80 columns.
    std::string want = r < static_cast<int>(rows.size()) ? rows[r] : "";
    want.resize(80, ' ');
    EXPECT_EQ(h.row(r), want) << "row " << r;
  }
  // Colours of the texts, span by span.
  struct Span {
    int row, from, to, fg;
  };
  // The Heading spans inside rows 4 and 7 pick out the margin advice in brackets, from the blank
  // before it.
  for (Span s :
       {Span{2, 1, 80, palette::Heading}, Span{3, 1, 78, palette::Text}, Span{4, 1, 56, palette::Notice},
        Span{4, 57, 78, palette::Heading}, Span{5, 1, 64, palette::Notice}, Span{6, 1, 62, palette::Notice},
        Span{7, 1, 20, palette::Notice}, Span{7, 21, 37, palette::Heading}, Span{8, 1, 75, palette::Text},
        Span{10, 1, 78, palette::Heading}})
    for (int c = s.from; c <= s.to; ++c) EXPECT_EQ(h.fg(s.row, c), s.fg) << s.row << "," << c;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(h.bg(r, c), palette::Background) << r << "," << c;
  EXPECT_FALSE(h.cursorVisible());
}

TEST(PrinterMenuScreen, OtherKeysAreIgnored) {
  Harness h;
  Camera cam;
  // 8 and 0 lie just outside the choices 1 to 7. The first F9 takes the screen before the stray
  // keys and the second one after them; all 25 rows must match.
  openMenu(h, {"text"}, "<F9>x8 0<Enter><Esc><Up><F9>", &cam);
  ASSERT_EQ(cam.shots.size(), 2u);
  EXPECT_EQ(cam.shots[0][2],
            "                                  PRINTER MENU                                  ");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(cam.shots[1][r], cam.shots[0][r]) << r;
  EXPECT_EQ(h.printerBytes(), "");
  EXPECT_EQ(h.p.activity, ActPrinterMenu);
}

TEST(PrinterMenuScreen, NoFileNamedShowsTheMessageAndTheMainMenu) {
  Harness h;
  Camera cam;
  h.type("<F9>");
  h.runFrom([&h, &cam] {
    cam.arm(h);
    // The document does have text, so it is the empty file name alone that brings up the message.
    h.setDocument({"typed but never named"});
    h.p.fileName.clear();
    printerMenu(h.p);
  });
  ASSERT_EQ(cam.shots.size(), 1u);
  EXPECT_EQ(cam.shots[0][12], pad80("                          There is no file to print now."));
  for (int r = 1; r <= 25; ++r)
    if (r != 12) {
      EXPECT_EQ(cam.shots[0][r], std::string(80, ' ')) << r;
    }
  // Then the main menu, which empties the document.
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(h.rowText(12), "");
  // An empty document still counts one line, and that line is empty.
  EXPECT_EQ(h.p.lineCount, 1);
  EXPECT_EQ(h.line(1), "");
  EXPECT_EQ(h.printerBytes(), "");
}

TEST(PrinterMenuScreen, F5AtTheMainMenuWithNoFile) {
  Harness h;
  // No key follows F5, so whatever it brings up has to lead back to the main menu by itself.
  h.type("<F5>");
  h.run();
  EXPECT_EQ(h.p.activity, ActMainMenu);
  EXPECT_NE(h.row(2).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(h.printerBytes(), "");
}

TEST(PrinterMenuScreen, ChoiceSixShowsTheMiscMenu) {
  Harness h;
  openMenu(h, {"text"}, "6");
  EXPECT_EQ(h.p.activity, ActMiscMenu);
  EXPECT_NE(h.row(3).find("MISC MENU"), std::string::npos);
}

TEST(PrinterMenuScreen, ChoiceSevenGoesBackToTheEditor) {
  Harness h;
  openMenu(h, {"first", "second"}, "7");
  EXPECT_EQ(h.p.activity, ActEditor);
  EXPECT_EQ(h.rowText(2).substr(0, 7), "  first");
  EXPECT_EQ(h.rowText(3).substr(0, 8), "  second");
  // The key line starts in column 3. It is compared with the program's own text, so a change of
  // its wording does not break this test.
  EXPECT_EQ(h.row(25).find(toUtf8(h.p.keyLine)), 2u);
  EXPECT_EQ(h.printerBytes(), "");
}

// ------------------------------------------------------------ print jobs --

std::string header(const std::string& pitch) { return E + "@" + E + "2" + E + "C" + "B" + pitch + "\r"; }
// Turns off italics, double width and condensed type, so a job leaves none of its style to the
// next. The zero byte is built with std::string(1, '\0') because a literal "\0" would be appended
// as an empty C string.
const std::string Trailer = E + "5" + E + "W" + std::string(1, '\0') + "\x12" + "\r";
// Ten characters per inch, with condensed type and double width both switched off in case an
// earlier job left them on.
const std::string Pica = E + "P" + "\x12" + E + "W" + std::string(1, '\0');
// Condensed type, about 17 characters per inch, printed at double width gives the 8.5 CPI the menu
// promises.
const std::string Condensed = E + "P" + "\x0f" + E + "W" + "\x01";
// Ten characters per inch at double width, which makes five.
const std::string DoubleSize = E + "P" + "\x12" + E + "W" + "\x01";
const std::string Top = CRLF + CRLF + CRLF;

// One menu choice with the pitch code its header must carry and the bytes expected for the
// document's lines.
struct StyleCase {
  const char* key;
  std::string pitch;
  std::string body;  // the three lines through printLine
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << "Choice" << c.key; }

class PrintJobStream : public ::testing::TestWithParam<StyleCase> {};

TEST_P(PrintJobStream, SmallDocument) {
  const StyleCase& c = GetParam();
  Harness h;
  // The key picks the style and n turns down page numbers. No answer to the copy prompt is queued,
  // so the test ends with it on the screen.
  openMenu(h, {"one", "[two] x", ""}, std::string(c.key) + "n");
  EXPECT_EQ(h.printerBytes(), header(c.pitch) + Top + c.body + FF + Trailer);
  EXPECT_EQ(h.printer.jobs, 1);
  EXPECT_EQ(h.p.lineCount, 3);
  // The copy prompt waits.
  EXPECT_EQ(h.rowText(12), "                         Printing─want another copy?");
  EXPECT_EQ(h.fg(12, 30), palette::Heading);
  EXPECT_EQ(h.p.activity, ActPrinterMenu);
}

// An unbracketed line gets only the italics-off code in front. A line with brackets has room for
// two italic runs, so with a single pair it ends in an empty second run, ESC 4 then ESC 5.
const std::string PlainBody =
    "  " + I5 + "one" + CRLF + "  " + I5 + I4 + "two" + I5 + " x" + I4 + I5 + CRLF + "  " + I5 + CRLF;
// Choices 1, 4 and 5 share one body because they differ only in pitch. Choice 2 sets the whole
// line in italics and drops the brackets; choice 3 adds a second line end to each line, the empty
// one included.
INSTANTIATE_TEST_SUITE_P(
    Styles, PrintJobStream,
    ::testing::Values(StyleCase{"1", Pica, PlainBody},
                      StyleCase{"2", Pica,
                                "  " + I4 + "one" + CRLF + "  " + I4 + "two x" + CRLF + "  " + I4 + CRLF},
                      StyleCase{"3", Pica,
                                "  " + I5 + "one" + CRLF + CRLF + "  " + I5 + I4 + "two" + I5 + " x" + I4 +
                                    I5 + CRLF + CRLF + "  " + I5 + CRLF + CRLF},
                      StyleCase{"4", DoubleSize, PlainBody}, StyleCase{"5", Condensed, PlainBody}),
    [](const auto& info) { return std::string("Choice") + info.param.key; });

// Splits one job's bytes into its pages (what lies between the set-up codes,
// the form feeds and the closing codes).
std::vector<std::string> pagesOf(const std::string& job, const std::string& pitch) {
  // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void. Pass
  // exactly one job: a second one would leave its codes in the middle of the pages.
  EXPECT_EQ(job.substr(0, header(pitch).size()), header(pitch));
  EXPECT_EQ(job.substr(job.size() - Trailer.size()), Trailer);
  std::string body = job.substr(header(pitch).size(), job.size() - header(pitch).size() - Trailer.size());
  auto pages = splitOn(body, '\f');
  EXPECT_EQ(pages.back(), "") << "the last page is ejected too";
  pages.pop_back();
  return pages;
}

TEST(PrintJobPages, BreaksWhereTheMenuCounts) {
  struct Case {
    const char* key;
    std::string pitch;
    int perPage, lines;
  };
  for (Case c : {Case{"1", Pica, 56, 57}, Case{"1", Pica, 56, 392}, Case{"2", Pica, 56, 112},
                 Case{"3", Pica, 28, 29}, Case{"3", Pica, 28, 392}, Case{"4", DoubleSize, 32, 65},
                 Case{"4", DoubleSize, 32, 392}, Case{"5", Condensed, 56, 56}, Case{"1", Pica, 56, 1}}) {
    Harness h;
    openMenu(h, numberedLines(c.lines), std::string(c.key) + "n");
    auto pages = pagesOf(h.printerBytes(), c.pitch);
    ASSERT_EQ(static_cast<int>(pages.size()), pagesFor(c.lines, c.perPage)) << c.key << " " << c.lines;
    for (int i = 1; i <= c.lines; ++i) {
      size_t page = static_cast<size_t>((i - 1) / c.perPage);
      std::string text = "line " + std::to_string(i) + "\r\n";
      EXPECT_NE(pages[page].find(text), std::string::npos) << "line " << i << " on page " << page + 1;
    }
    for (const auto& page : pages) EXPECT_EQ(page.substr(0, 6), Top);
  }
}

TEST(PrintJobPages, NumbersAtTheFootWhenAsked) {
  struct Case {
    const char* key;
    std::string pitch;
    int lines, numberColumn;
  };
  // Each document runs just into a second page. The number columns differ because the characters
  // do: 39 blanks at 10 per inch, 19 at 5 and 33 at about 8.5 all come to a little under four
  // inches from the left edge.
  for (Case c : {Case{"1", Pica, 60, 40}, Case{"3", Pica, 30, 40}, Case{"4", DoubleSize, 40, 20},
                 Case{"5", Condensed, 57, 34}}) {
    Harness h;
    openMenu(h, numberedLines(c.lines), std::string(c.key) + "y");
    auto pages = pagesOf(h.printerBytes(), c.pitch);
    ASSERT_EQ(pages.size(), 2u) << c.key;
    for (size_t k = 0; k < pages.size(); ++k) {
      // Three lines of top margin, 56 of text area, an empty line, the number.
      EXPECT_EQ(count(pages[k], CRLF), 3 + 56 + 1 + 1) << c.key << " page " << k + 1;
      std::string foot = CRLF + CRLF + std::string(static_cast<size_t>(c.numberColumn - 1), ' ') +
                         std::to_string(k + 1) + "." + CRLF;
      // Keeps the subtraction in the next check from wrapping round when a page is shorter than
      // its foot.
      ASSERT_GE(pages[k].size(), foot.size());
      EXPECT_EQ(pages[k].substr(pages[k].size() - foot.size()), foot) << c.key << " page " << k + 1;
    }
  }
}

TEST(PrintJobPages, NoNumbersUnlessAsked) {
  Harness h;
  openMenu(h, numberedLines(60), "1n");
  auto pages = pagesOf(h.printerBytes(), Pica);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(count(pages[0], CRLF), 3 + 56);
  // Without a number the last page is not filled up: after the margin and the 4 remaining lines
  // the form feed ejects it.
  EXPECT_EQ(count(pages[1], CRLF), 3 + 4);
}

TEST(PrintJobPages, EmptyDocumentPrintsNoPage) {
  Harness h;
  openMenu(h, {}, "1y");
  // Even with page numbers asked for, a document without lines sends only the set-up and closing
  // codes, with no top margin, number or form feed.
  EXPECT_EQ(h.printerBytes(), header(Pica) + Trailer);
}

TEST(PrintJobPrompts, PageNumberQuestionWaitsForYOrN) {
  Harness h;
  openMenu(h, {"text"}, "3xq<Enter>");
  EXPECT_EQ(h.rowText(12), "                            Number the pages Y/N ?");
  EXPECT_EQ(h.fg(12, 30), palette::Heading);
  // Not even the set-up header goes out until the question has been answered.
  EXPECT_EQ(h.printerBytes(), "");
}

TEST(PrintJobPrompts, AnotherCopy) {
  struct Case {
    const char* keys;
    int jobs;
    int activity;
  };
  // A copy does not ask about page numbers again: in "1nYy" both the Y and the y count as requests
  // for a copy, which makes three jobs. Other keys leave the prompt waiting, and n or N leads to
  // the MISC MENU.
  for (Case c :
       {Case{"1n", 1, ActPrinterMenu}, Case{"1nx<Enter>", 1, ActPrinterMenu}, Case{"1ny", 2, ActPrinterMenu},
        Case{"1nYy", 3, ActPrinterMenu}, Case{"1nyn", 2, ActMiscMenu}, Case{"1nN", 1, ActMiscMenu}}) {
    Harness h;
    openMenu(h, {"one", "two"}, c.keys);
    EXPECT_EQ(h.printer.jobs, c.jobs) << c.keys;
    EXPECT_EQ(h.p.activity, c.activity) << c.keys;
    // Every copy is the same job again.
    std::string one = header(Pica) + Top + "  " + I5 + "one" + CRLF + "  " + I5 + "two" + CRLF + FF + Trailer;
    std::string all;
    for (int i = 0; i < c.jobs; ++i) all += one;
    EXPECT_EQ(h.printerBytes(), all) << c.keys;
  }
}

// A sink that names where each job went, as the spool folder does.
class NotePrinter : public PrinterPort {
 public:
  int write(std::string_view bytes) override {
    bytes_.append(bytes);
    return failWith;
  }
  // A returned text is what the program shows in row 25. The counter goes up first, so the first
  // job is job-1.
  std::string endJob() override { return "Printed to /tmp/spool/job-" + std::to_string(++jobs) + ".pdf"; }
  std::string bytes_;
  int jobs = 0;
  int failWith = 0;
};

// Builds the program by hand round a NotePrinter. Members are initialised in the order they are
// declared, so keep it: the disk needs the folder, the console needs the backend, disk and
// printer, and the program needs the console.
struct NoteHarness {
  TempDir tmp;
  HeadlessBackend backend;
  Disk disk{drivesIn(tmp.path)};
  NotePrinter printer;
  Console con{backend, disk, printer};
  Program p{con};
  std::vector<std::string> shots;  // row 25 at each F9
  void run(std::string_view keys) {
    backend.type(keys);
    // Running out of typed keys raises ScriptEnd, the ordinary end of a run here, so it is caught
    // and the state is left for the test to look at.
    try {
      runProgram(p, [this] {
        initialise(p);
        con.keyTrap(9, [this] {
          std::string r;
          // The cast to char is enough only because the expected note is plain ASCII.
          for (int c = 1; c <= 80; ++c) r += static_cast<char>(con.screen().at(25, c).ch);
          shots.push_back(r);
        });
        p.lines.set(1, U"text");
        p.lineCount = 1;
        p.fileName = U"DOC.TXT";
        printerMenu(p);
      });
    } catch (ScriptEnd&) {
    }
  }
};

TEST(PrintJobPrompts, RowTwentyFiveSaysWhereTheJobWent) {
  NoteHarness h;
  h.run("1n<F9>");
  ASSERT_EQ(h.shots.size(), 1u);
  std::string note = "Printed to /tmp/spool/job-1.pdf";
  EXPECT_EQ(h.shots[0], note + std::string(80 - note.size(), ' '));
  // For a moment only: then the row is blank again and the prompt waits.
  std::string r25;
  for (int c = 1; c <= 80; ++c) r25 += static_cast<char>(h.con.screen().at(25, c).ch);
  EXPECT_EQ(r25, std::string(80, ' '));
}

// A note that the printer failed is not skipped by a key typed before it
// shows (an answer typed ahead to the next question): each of its lines
// stands its time, and the key is read after it.
TEST(PrintJobPrompts, AKeyTypedBeforeANoteDoesNotHideIt) {
  Harness h;
  std::vector<std::pair<long long, std::string>> shown;
  // Records the time and row 25, without trailing blanks, at each redraw, so the test can tell how
  // long a line stood.
  h.backend.onPresent = [&](const Screen& s) {
    std::string r;
    for (int c = 1; c <= 80; ++c) r += static_cast<char>(s.at(25, c).ch);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    shown.emplace_back(h.backend.nowMs(), r);
  };
  h.type("n");
  // Lets the typed key arrive before the note is shown without moving the clock, which still reads
  // 0 at the first line.
  h.con.wait(0);
  showPrinterNote(h.p, "Printer command failed: lp exit status 1\nJob kept in /tmp/spool/job-1.prn");
  ASSERT_EQ(shown.size(), 3u);
  // The note is split at its line end and each part stands 4000 ms: the first from 0, the second
  // from 4000, and the call returns at 8000. The n must still be there to be read afterwards.
  EXPECT_EQ(shown[1], std::make_pair(0LL, std::string("Printer command failed: lp exit status 1")));
  EXPECT_EQ(shown[2], std::make_pair(4000LL, std::string("Job kept in /tmp/spool/job-1.prn")));
  EXPECT_EQ(h.backend.nowMs(), 8000);
  EXPECT_EQ(h.con.pollKey(), U"n");
}

}  // namespace
}  // namespace qp::test

namespace qp::test {
namespace {

// The printer is off: the error trap's message, then a freshly drawn menu;
// the job that was cut short is still ended.
TEST(PrintJobFailure, PrinterOffBringsTheMenuBack) {
  Harness h;
  std::vector<std::string> row25;
  // 1 and n start the job; F9 records the error message and also answers it.
  h.type("1n<F9>");
  h.runFrom([&h, &row25] {
    h.probeOnF9([&h, &row25] { row25.push_back(h.row(25)); });
    h.setDocument({"one", "two"});
    h.p.fileName = U"DOC.TXT";
    // The fault is not cleared later, so the menu has to come back while the printer still refuses
    // every write.
    h.printer.failWith = 27;
    printerMenu(h.p);
  });
  ASSERT_EQ(row25.size(), 1u);
  EXPECT_EQ(row25[0], pad80("       Check the printer or the paper/envelope supply-then press any key."));
  EXPECT_EQ(h.p.activity, ActPrinterMenu);
  EXPECT_EQ(h.rowText(2), "                                  PRINTER MENU");
  EXPECT_EQ(h.rowText(12), "") << "not the copy prompt: the job did not finish";
  EXPECT_EQ(h.printer.jobs, 1);
  EXPECT_EQ(h.printerBytes(), "");
}

}  // namespace
}  // namespace qp::test
