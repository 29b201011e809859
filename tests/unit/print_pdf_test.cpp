// The printer-stream interpreter (cells and pages) and the PDF it draws,
// read back with poppler's pdftotext and pdffonts.
#ifdef QUILPEN_HAVE_PDF

#include <cstdio>
#include <random>
#include <regex>

#include "Harness.h"
#include "print/Printing.h"
#include "print/pdf/PdfRender.h"
#include "print/pdf/PrinterStream.h"

// Font libraries keep caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libglib\nleak:libgobject\nleak:libharfbuzz\n"
         "leak:libfreetype\nleak:libpixman\n";
}

namespace qp::test {
namespace {

using pdf::Cell;
using pdf::interpret;

const std::string E = "\x1b";

std::string cellText(const pdf::Page& page) {
  std::string s;
  for (const Cell& c : page.cells) s += static_cast<char>(c.ch);
  return s;
}

// ------------------------------------------------------------ interpreter --

TEST(PrinterStream, PicaCellsAndLines) {
  auto out = interpret("ab\r\ncd");
  ASSERT_EQ(out.pages.size(), 1u);
  const auto& cells = out.pages[0].cells;
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].x, 0);
  EXPECT_EQ(cells[1].x, 36);  // 10 cpi: a tenth of an inch
  EXPECT_EQ(cells[2].x, 0);
  EXPECT_EQ(cells[2].y, 180);  // 6 lines an inch
  EXPECT_EQ(cells[3].width, 36);
  EXPECT_FALSE(cells[0].italic || cells[0].bold || cells[0].doubleWidth);
}

TEST(PrinterStream, PitchesOfThePrintStyles) {
  struct Case {
    std::string codes;
    int width;
  };
  for (const Case& c : {Case{E + "P\x12" + E + "W" + std::string(1, '\0'), 36},  // PICA
                        Case{E + "P\x12" + E + "W\x01", 72},                     // DOUBLE SIZE, 5 cpi
                        Case{E + "P\x0f" + E + "W\x01", 42},                     // 8.57 cpi
                        Case{E + "P\x0f", 21},                                   // condensed, 17.14 cpi
                        Case{E + "M", 30},                                       // elite, 12 cpi
                        Case{E + "W1", 72},                // the ASCII form of the parameter
                        Case{std::string("\x0e"), 72}}) {  // SO: double width for the line
    auto out = interpret(c.codes + "xy");
    ASSERT_EQ(out.pages.size(), 1u);
    ASSERT_EQ(out.pages[0].cells.size(), 2u);
    EXPECT_EQ(out.pages[0].cells[0].width, c.width);
    EXPECT_EQ(out.pages[0].cells[1].x, c.width);
  }
}

TEST(PrinterStream, StylesSwitchOnAndOff) {
  auto out = interpret("a" + E + "4b" + E + "5c" + E + "Ed" + E + "Fe" + E + "W\x01" + "f" + E + "W" +
                       std::string(1, '\0') + "g");
  const auto& c = out.pages.at(0).cells;
  ASSERT_EQ(cellText(out.pages[0]), "abcdefg");
  EXPECT_FALSE(c[0].italic);
  EXPECT_TRUE(c[1].italic);
  EXPECT_FALSE(c[2].italic);
  EXPECT_TRUE(c[3].bold);
  EXPECT_FALSE(c[4].bold);
  EXPECT_TRUE(c[5].doubleWidth);
  EXPECT_EQ(c[6].x, 36 * 5 + 72);
  EXPECT_FALSE(c[6].doubleWidth);
}

TEST(PrinterStream, ResetRestoresTheDefaults) {
  auto out = interpret(E + "4" + E + "E" + E + "W\x01" + E + "0" + E + "@" + "a\nb");
  const auto& c = out.pages.at(0).cells;
  ASSERT_EQ(c.size(), 2u);
  EXPECT_FALSE(c[0].italic || c[0].bold || c[0].doubleWidth);
  EXPECT_EQ(c[0].width, 36);
  EXPECT_EQ(c[1].y, 180) << "line spacing back to a sixth of an inch";
}

TEST(PrinterStream, CarriageReturnBackspaceAndTab) {
  auto out = interpret("abc\rX\bY\t!");
  const auto& c = out.pages.at(0).cells;
  ASSERT_EQ(cellText(out.pages[0]), "abcXY!");
  EXPECT_EQ(c[3].x, 0);       // after the CR
  EXPECT_EQ(c[4].x, 0);       // the backspace struck over it
  EXPECT_EQ(c[5].x, 8 * 36);  // the default tab stops are every eight columns
  auto start = interpret("\b\bq");
  EXPECT_EQ(start.pages.at(0).cells.at(0).x, 0) << "no backspace before the margin";
}

TEST(PrinterStream, EightyColumnsThenTheLineWraps) {
  auto out = interpret(std::string(81, 'z'));
  const auto& c = out.pages.at(0).cells;
  ASSERT_EQ(c.size(), 81u);
  EXPECT_EQ(c[79].x, 79 * 36);
  EXPECT_EQ(c[79].y, 0);
  EXPECT_EQ(c[80].x, 0);
  EXPECT_EQ(c[80].y, 180);
  auto wide = interpret(E + "W\x01" + std::string(41, 'w'));
  EXPECT_EQ(wide.pages.at(0).cells.at(40).y, 180) << "40 double-width characters fill the line";
}

TEST(PrinterStream, FormFeedsMakePages) {
  auto out = interpret("one\r\n\fTwo\f\f");
  ASSERT_EQ(out.pages.size(), 3u);
  EXPECT_EQ(cellText(out.pages[0]), "one");
  EXPECT_EQ(cellText(out.pages[1]), "Two");
  EXPECT_EQ(out.pages[1].cells[0].y, 0);
  EXPECT_EQ(out.pages[1].cells[0].x, 0);
  EXPECT_TRUE(out.pages[2].cells.empty()) << "a form feed ejects a blank sheet too";
  // A last page with nothing on it is not ejected.
  EXPECT_EQ(interpret("a\f\r\n" + E + "5").pages.size(), 1u);
  EXPECT_EQ(interpret("").pages.size(), 0u);
}

TEST(PrinterStream, PageLengthAndLineSpacing) {
  // Two lines a page: the third line feed starts page two.
  auto out = interpret(E + "2" + E + "C\x02" + "a\r\nb\r\nc");
  ASSERT_EQ(out.pages.size(), 2u);
  EXPECT_EQ(cellText(out.pages[0]), "ab");
  EXPECT_EQ(out.pages[1].cells.at(0).y, 0);
  // 66 lines of 1/6 inch are the default form.
  std::string lines;
  for (int i = 0; i < 67; ++i) lines += "x\r\n";
  auto form = interpret(lines);
  ASSERT_EQ(form.pages.size(), 2u);
  EXPECT_EQ(form.pages[0].cells.size(), 66u);
  EXPECT_EQ(form.pages[0].cells.back().y, 65 * 180);
  // n/216 inch spacing.
  auto fine = interpret(E + "3\x12" + "a\nb");  // 18/216 = 1/12 inch
  EXPECT_EQ(fine.pages.at(0).cells.at(1).y, 90);
}

TEST(PrinterStream, CodePage437GlyphsAreCells) {
  auto out = interpret(std::string("\xda\xc4\xbf\xb3\x82", 5));
  EXPECT_EQ(cellText(out.pages.at(0)), std::string("\xda\xc4\xbf\xb3\x82", 5));
}

TEST(PrinterStream, UnknownAndDataCommandsAreSkipped) {
  struct Case {
    std::string bytes, text;
  };
  for (const Case& c :
       {Case{E + "K\x03" + std::string(1, '\0') + "xyz" + "ok", "ok"},         // bit image, 3 columns
        Case{E + "*\x21\x02" + std::string(1, '\0') + "abcdef" + "ok", "ok"},  // 24-pin image
        Case{E + "(U\x01" + std::string(1, '\0') + "\x0a" + "ok", "ok"},       // ESC ( with data
        Case{E + "D\x04\x08" + std::string(1, '\0') + "ok", "ok"},             // tab stops
        Case{E + "x\x01" + E + "t\x01" + E + "6" + "ok", "ok"},
        Case{E + "zok", "ok"},                         // unknown: its letter only
        Case{"ok" + E, "ok"},                          // cut short
        Case{"ok" + E + "K\xff\xff" + "ab", "ok"}}) {  // data past the end
    auto out = interpret(c.bytes);
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(cellText(out.pages[0]), c.text);
  }
}

TEST(PrinterStream, ArbitraryBytesNeverBreakIt) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(static_cast<size_t>(rng() % 5000), '\0');
    for (auto& b : bytes) {
      // Lean towards the interesting bytes: escapes, control codes, digits.
      unsigned r = rng() % 10;
      b = static_cast<char>(r < 2 ? 27 : r < 4 ? rng() % 32 : rng() % 256);
    }
    auto out = interpret(bytes);
    for (const auto& page : out.pages)
      for (const Cell& c : page.cells) {
        ASSERT_GE(c.x, 0);
        ASSERT_GE(c.y, 0);
        ASSERT_GT(c.width, 0);
      }
  }
}

TEST(PrinterStream, LimitsHoldForHugeStreams) {
  auto out = interpret(std::string(3000, '\f'));
  EXPECT_EQ(out.pages.size(), 2000u);
  EXPECT_TRUE(out.truncated);
  pdf::Limits small;
  small.maxCells = 10;
  auto cells = interpret(std::string(100, 'a'), small);
  EXPECT_EQ(cells.pages.at(0).cells.size(), 10u);
  EXPECT_TRUE(cells.truncated);
}

// ------------------------------------------------------ document pages --

// Pages break on printer lines: a line the printer splits at column 80 and
// the empty lines of double spacing count, and so does the page number; no
// sheet gets more than 66 lines and none comes out blank.
TEST(DocumentPages, NoSheetOverflowsOrComesOutBlank) {
  // 75 characters, one bracket pair: with the five escapes and the margin it
  // fills all 80 columns, so the line end after it gives an empty line.
  const std::string longLine = "[Bracketed] words " + std::string(53, 'x') + " end";
  auto doc = [&](int n, int longEvery) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i)
      lines.push_back(longEvery && i % longEvery == 0 ? longLine : "line " + std::to_string(i));
    return lines;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int choice;
    size_t sheets;
  };
  for (const Case& c :
       std::vector<Case>{{"all long", doc(112, 1), 1, 4},    // 224 printer lines: 56 a sheet
                         {"a few long", doc(56, 11), 1, 2},  // 61 printer lines: one sheet cannot hold them
                         {"double space, long", doc(28, 1), 3, 2},  // three printer lines each: 18 a sheet
                         {"short", doc(56, 0), 1, 1},
                         {"seven pages", doc(392, 0), 1, 7}}) {
    Harness h;
    initialise(h.p);
    h.setDocument(c.lines);
    h.p.leftMargin = 3;
    h.p.fileName = U"DOC.TXT";
    printDocument(h.p, c.choice, true);
    auto out = interpret(h.printerBytes());
    ASSERT_EQ(out.pages.size(), c.sheets) << c.name;
    for (size_t i = 0; i < out.pages.size(); ++i) {
      const auto& cells = out.pages[i].cells;
      ASSERT_FALSE(cells.empty()) << c.name << ": sheet " << i + 1 << " is blank";
      int last = 0;
      for (const Cell& cell : cells) last = std::max(last, cell.y / 180 + 1);
      EXPECT_LE(last, 66) << c.name;
      // Its number stands on its foot line, the last thing on the sheet.
      std::string foot;
      for (const Cell& cell : cells)
        if (cell.y / 180 + 1 == last && cell.ch != ' ') foot += static_cast<char>(cell.ch);
      EXPECT_EQ(foot, std::to_string(i + 1) + ".") << c.name << " sheet " << i + 1;
      EXPECT_EQ(last, 61) << c.name << ": the number under 3 top lines, 56 of text and one empty";
    }
  }
}

// -------------------------------------------------------------------- PDF --

struct Word {
  int page;
  double xMin, yMin;
  std::string text;
};

std::string run(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

std::vector<Word> wordsOf(const std::string& pdfPath) {
  std::string xml = run("pdftotext -bbox '" + pdfPath + "' - 2>/dev/null");
  std::vector<Word> words;
  int page = 0;
  std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="(-?[0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
  size_t at = 0;
  for (;;) {
    size_t p = xml.find("<page ", at), w = xml.find("<word ", at);
    if (w == std::string::npos) break;
    if (p != std::string::npos && p < w) {
      ++page;
      at = p + 1;
      continue;
    }
    size_t end = xml.find("</word>", w);
    std::smatch m;
    std::string one = xml.substr(w, end + 7 - w);
    if (std::regex_match(one, m, word)) words.push_back({page, std::stod(m[1]), std::stod(m[2]), m[3]});
    at = end;
  }
  return words;
}

const Word* find(const std::vector<Word>& words, const std::string& text) {
  for (const auto& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

std::string fixture() {
  std::string s = E + "@" + E + "2" + E + "CB" + E + "P\x12" + E + "W" + std::string(1, '\0') + "\r";
  s += "  Pica " + E + "4italic" + E + "5 and " + E + "Ebold" + E + "F words\r\n";  // line 1
  s += E + "W\x01" + "DOUBLE SIZE" + E + "W" + std::string(1, '\0') + "\r\n";       // line 2
  s += E + "P\x0f" + E + "W\x01" + "Condensed ninechars" + "\x12" + E + "W" + std::string(1, '\0') +
       "\r\n";                                                       // line 3
  s += std::string("\xda\xc4\xc4\xbf\r\n\xc0\xc4\xc4\xd9\r\n", 10);  // lines 4, 5
  s += "\fSecond page\r\n\f";
  return s;
}

pdf::RenderOptions options() {
  pdf::RenderOptions o;
  o.toUnicode = cp437ToUnicode;
  o.createDate = "2026-12-21T14:05:09";
  return o;
}

TEST(PdfRender, TextAtItsColumnsAndPages) {
  TempDir tmp;
  std::string path = (tmp.path / "fixture.pdf").string();
  std::string error;
  ASSERT_TRUE(pdf::renderStreamToPdf(fixture(), path, options(), error)) << error;
  auto words = wordsOf(path);
  ASSERT_FALSE(words.empty()) << "pdftotext found no text";

  auto at = [&](const std::string& text, int page, double x, int line) {
    const Word* w = find(words, text);
    ASSERT_NE(w, nullptr) << text;
    EXPECT_EQ(w->page, page) << text;
    EXPECT_NEAR(w->xMin, x, 0.05) << text;
    // Lines are 12 pt apart; a word's box starts a little above its line.
    EXPECT_NEAR(w->yMin, (line - 1) * 12.0 - 2.1, 0.6) << text;
  };
  const double left = pdf::LeftEdge;
  at("Pica", 1, left + 2 * 7.2, 1);  // 10 cpi: column 3
  at("italic", 1, left + 7 * 7.2, 1);
  at("bold", 1, left + 18 * 7.2, 1);
  at("DOUBLE", 1, left, 2);
  at("SIZE", 1, left + 7 * 14.4, 2);       // 5 cpi
  at("ninechars", 1, left + 10 * 8.4, 3);  // 8.57 cpi
  at("┌──┐", 1, left, 4);                  // box characters come back as themselves
  at("└──┘", 1, left, 5);
  at("Second", 2, left, 1);  // after the form feed, at the top of page 2
  EXPECT_EQ(run("pdfinfo '" + path + "' | grep '^Pages:'"), "Pages:           2\n");
}

TEST(PdfRender, ItalicAndBoldRunsUseTheirFaces) {
  TempDir tmp;
  std::string styled = (tmp.path / "styled.pdf").string(), plain = (tmp.path / "plain.pdf").string();
  std::string error;
  ASSERT_TRUE(pdf::renderStreamToPdf(fixture(), styled, options(), error)) << error;
  ASSERT_TRUE(pdf::renderStreamToPdf("just plain text\r\n", plain, options(), error)) << error;
  std::string fonts = run("pdffonts '" + styled + "'");
  EXPECT_NE(fonts.find("DejaVuSansMono-Oblique"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSansMono-Bold"), std::string::npos) << fonts;
  std::string plainFonts = run("pdffonts '" + plain + "'");
  EXPECT_NE(plainFonts.find("DejaVuSansMono"), std::string::npos) << plainFonts;
  EXPECT_EQ(plainFonts.find("Oblique"), std::string::npos) << plainFonts;
  EXPECT_EQ(plainFonts.find("Bold"), std::string::npos) << plainFonts;
}

TEST(PdfRender, SameJobSameBytes) {
  TempDir tmp;
  std::string a = (tmp.path / "a.pdf").string(), b = (tmp.path / "b.pdf").string(),
              c = (tmp.path / "c.pdf").string();
  std::string error;
  ASSERT_TRUE(pdf::renderStreamToPdf(fixture(), a, options(), error)) << error;
  ASSERT_TRUE(pdf::renderStreamToPdf(fixture(), b, options(), error)) << error;
  auto other = options();
  other.createDate = "2027-01-01T00:00:00";
  ASSERT_TRUE(pdf::renderStreamToPdf(fixture(), c, other, error)) << error;
  Harness h;
  EXPECT_EQ(h.readFile(a), h.readFile(b));
  EXPECT_NE(h.readFile(a), h.readFile(c));
}

TEST(PdfRender, EmptyJobGivesOneBlankSheetAndBadPathsFail) {
  TempDir tmp;
  std::string path = (tmp.path / "empty.pdf").string();
  std::string error;
  ASSERT_TRUE(pdf::renderStreamToPdf("", path, options(), error)) << error;
  EXPECT_EQ(run("pdfinfo '" + path + "' | grep '^Pages:'"), "Pages:           1\n");
  EXPECT_FALSE(pdf::renderStreamToPdf("x", (tmp.path / "no" / "such" / "x.pdf").string(), options(), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace qp::test

#endif  // QUILPEN_HAVE_PDF
