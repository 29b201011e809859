// A recovery copy's text as written and read back: every character a line
// can hold, every header the program writes, and the damaged copies that
// must not be offered.
#include <fstream>
#include <tuple>

#include "Harness.h"
#include "files/copyText.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string utf8(const std::u32string& s) { return toUtf8(s); }

// The escaped form of each kind of character, and that it reads back.
TEST(CopyText, EscapesBackslashCrAndLfAndEncodesEveryWidth) {
  const struct {
    std::u32string text;
    std::string bytes;
  } cases[] = {
      {U"", ""},
      {U"plain words", "plain words"},
      {U"a\\b", "a\\\\b"},
      {U"\\", "\\\\"},
      {U"ends in \\", "ends in \\\\"},
      {U"\\\\n", "\\\\\\\\n"},  // two backslashes and an n: no LF comes of it
      {U"cr\r", "cr\\r"},
      {U"lf\nthen", "lf\\nthen"},
      {U"\r\n\r\n", "\\r\\n\\r\\n"},
      {U"caf\u00e9 \u00ff", "caf\xc3\xa9 \xc3\xbf"},                        // Latin-1
      {U"\u20ac \u2500 \uffff", "\xe2\x82\xac \xe2\x94\x80 \xef\xbf\xbf"},  // the BMP
      {U"\U0001F600\U0010FFFF", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},        // beyond it
      {U"\t\x01\x7f", "\t\x01\x7f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape(c.text), c.bytes) << utf8(c.text);
    EXPECT_EQ(unescape(c.bytes), c.text) << c.bytes;
  }
}

// The escaped text is gathered in blocks: a character that falls across
// the end of one, escaped or four bytes long, comes out whole.
TEST(CopyText, LongLinesEscapeWholeAcrossTheBlocks) {
  for (const std::u32string unit : {U"\\", U"\U0001F600", U"a\u20ac", U"\r\n\u00e9"}) {
    std::u32string text;
    std::string bytes;
    for (int i = 0; i < 700; ++i) {
      text += unit;
      bytes += escape(unit);
    }
    EXPECT_EQ(escape(text), bytes) << utf8(unit);
    EXPECT_EQ(unescape(bytes), text) << utf8(unit);
  }
}

// What a damaged copy's escapes read as: a lone backslash at the end
// stands for itself, one before any other byte is dropped.
TEST(CopyText, UnescapeReadsStrayBackslashes) {
  EXPECT_EQ(unescape("end\\"), U"end\\");
  EXPECT_EQ(unescape("\\x\\t"), U"xt");
  EXPECT_EQ(unescape("\\"), U"\\");
}

CopyHeader sampleHeader() {
  CopyHeader h;
  h.written = 1767225600;
  h.shown = "09:05 on 01-01-2026";
  h.name = U"C:LETTER.TXT";
  h.path = "/home/ann/LETTER.TXT";
  h.identity = {true, 2049, 131077, 4096, 1767225599123456789LL};
  h.form.encoding = FileForm::Encoding::Utf8;
  h.form.lineEnds = LineEnd::Lf;
  h.form.finalLineEnd = false;
  h.form.endMark = true;
  h.scalars.leftMargin = 11;
  h.scalars.rightMargin = 70;
  h.scalars.topLine = 40;
  h.scalars.cursorRow = 7;
  h.scalars.cursorCol = 33;
  h.insertMode = -1;
  return h;
}

// Earlier runs left copies in exactly this form: it must not drift.
TEST(CopyText, TheHeaderIsWrittenAsEarlierRunsWroteIt) {
  CopyHeader h = sampleHeader();
  h.scalars.lineCount = 2;
  EXPECT_EQ(copyHeaderText(h),
            "quilpen recovery copy 1\n"
            "written 1767225600\n"
            "shown 09:05 on 01-01-2026\n"
            "name C:LETTER.TXT\n"
            "path /home/ann/LETTER.TXT\n"
            "file 1 2049 131077 4096 1767225599123456789\n"
            "form 1 1 0 1\n"
            "margins 11 70\n"
            "cursor 40 7 33 -1\n"
            "lines 2\n");
  // A file read in part, and a version a save replaced, each say so.
  h.cutFile = {true, 1, 2, 3, 4};
  h.replaced = true;
  h.identity = {};
  const std::string text = copyHeaderText(h);
  EXPECT_NE(text.find("\nfile 0 0 0 0 0\ncut 1 1 2 3 4\nkept replaced\nform 1 1 0 1\n"), std::string::npos)
      << text;
}

// Each line end a new line may take keeps the number earlier runs wrote
// for it, and reads back as itself.
TEST(CopyText, EachLineEndKeepsItsNumber) {
  const struct {
    LineEnd end;
    const char* form;
  } cases[] = {
      {LineEnd::CrLf, "\nform 1 0 0 1\n"},
      {LineEnd::Lf, "\nform 1 1 0 1\n"},
      {LineEnd::Cr, "\nform 1 2 0 1\n"},
  };
  TempDir tmp;
  for (const auto& c : cases) {
    CopyHeader h = sampleHeader();
    h.form.lineEnds = c.end;
    const std::string text = copyText(h, {U"line"});
    EXPECT_NE(text.find(c.form), std::string::npos) << text;
    const fs::path path = tmp.path / "one.copy";
    put(path, text);
    CopyRecord got;
    ASSERT_TRUE(readCopy(path, got)) << c.form;
    EXPECT_EQ(got.form.lineEnds, c.end) << c.form;
  }
}

void expectSameHeader(const CopyHeader& got, const CopyHeader& want, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.written, want.written);
  EXPECT_EQ(got.shown, want.shown);
  EXPECT_EQ(utf8(got.name), utf8(want.name));
  EXPECT_EQ(got.path, want.path);
  for (const auto& [a, b] : {std::pair{got.identity, want.identity}, std::pair{got.cutFile, want.cutFile}}) {
    EXPECT_EQ(a.known, b.known);
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.inode, b.inode);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.mtimeNs, b.mtimeNs);
  }
  EXPECT_EQ(got.replaced, want.replaced);
  EXPECT_EQ(got.form.encoding, want.form.encoding);
  EXPECT_EQ(got.form.lineEnds, want.form.lineEnds);
  EXPECT_EQ(got.form.finalLineEnd, want.form.finalLineEnd);
  EXPECT_EQ(got.form.endMark, want.form.endMark);
  EXPECT_EQ(got.scalars.leftMargin, want.scalars.leftMargin);
  EXPECT_EQ(got.scalars.rightMargin, want.scalars.rightMargin);
  EXPECT_EQ(got.scalars.topLine, want.scalars.topLine);
  EXPECT_EQ(got.scalars.cursorRow, want.scalars.cursorRow);
  EXPECT_EQ(got.scalars.cursorCol, want.scalars.cursorCol);
  EXPECT_EQ(got.insertMode, want.insertMode);
}

// Every header the program writes, with lines of every kind, reads back as
// it was written, as far as each reading takes it.
TEST(CopyText, ACopyReadsBackAsItWasWritten) {
  const std::vector<std::u32string> allKinds = {
      U"Dear Ann,",
      U"",
      U"   C:\\LETTERS\\ ends in \\",
      U"a CR\r and an LF\n inside",
      U"",
      U"caf\u00e9 \u20ac\u2500 \U0001F600",
      U"\\",
      U"",
  };
  struct Case {
    const char* what;
    std::vector<std::u32string> lines;
    void (*shape)(CopyHeader&);
  };
  const Case cases[] = {
      {"a live copy", allKinds, [](CopyHeader&) {}},
      {"of a file read in part", allKinds,
       [](CopyHeader& h) {
         h.cutFile = {true, 7, 8, 9, 10};
       }},
      {"a version a save replaced", allKinds,
       [](CopyHeader& h) {
         h.identity = {};
         h.replaced = true;
         h.insertMode = 0;
       }},
      {"both marks", allKinds,
       [](CopyHeader& h) {
         h.cutFile = {true, 1, 1, 1, 1};
         h.replaced = true;
       }},
      {"no lines, no name, every default", {}, [](CopyHeader& h) { h = CopyHeader(); }},
      {"a name and path of every width",
       {U"x"},
       [](CopyHeader& h) {
         h.name = U"B:\\caf\u00e9\u20ac\U0001F600.txt";
         h.path = "/tmp/caf\xc3\xa9/\xe2\x82\xac\\n.txt";
         h.form = FileForm();
       }},
      {"only empty lines", {U"", U"", U""}, [](CopyHeader&) {}},
      {"the most lines", std::vector<std::u32string>(MaxLines, U"line"), [](CopyHeader&) {}},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    CopyHeader h = sampleHeader();
    c.shape(h);
    const fs::path path = tmp.path / "one.copy";
    put(path, copyText(h, c.lines));
    CopyRecord got;
    ASSERT_TRUE(readCopy(path, got)) << c.what;
    expectSameHeader(got, h, c.what);
    EXPECT_EQ(got.scalars.lineCount, static_cast<int>(c.lines.size())) << c.what;
    ASSERT_EQ(got.lines.size(), c.lines.size()) << c.what;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(utf8(got.lines[i]), utf8(c.lines[i])) << c.what << i;

    StateFolder::LineReader in;
    ASSERT_TRUE(readCopy(in, path, got, CopyLines::None)) << c.what;
    expectSameHeader(got, h, c.what);
    EXPECT_TRUE(got.lines.empty()) << c.what;
    ASSERT_TRUE(readCopy(in, path, got, CopyLines::First)) << c.what;
    EXPECT_TRUE(got.lines.empty()) << c.what;
    std::u32string first;
    for (const auto& l : c.lines)
      if (const size_t at = l.find_first_not_of(U' '); at != std::u32string::npos) {
        first = l.substr(at);
        break;
      }
    EXPECT_EQ(utf8(got.firstLine), utf8(first)) << c.what;
  }
}

// A copy cut short, with a header broken or of another form is not read,
// as far as the reading looks; values out of range are brought within it.
TEST(CopyText, DamagedCopiesAreNotRead) {
  const std::string head =
      "quilpen recovery copy 1\nwritten 100\nshown 10:00 on 01-01-2026\nname A\npath /a\nfile 1 2 3 4 5\n"
      "form 0 0 1 0\nmargins 3 77\ncursor 1 2 3 0\n";
  const std::string naming = "quilpen recovery copy 2" + head.substr(head.find('\n'));
  const struct {
    const char* what;
    std::string text;
    bool header, whole;  // read by its header alone; read through its lines
  } cases[] = {
      {"whole", head + "lines 2\none\ntwo\n", true, true},
      {"a line short", head + "lines 2\none\n", true, false},
      {"no lines at all", head + "lines 3\n", true, false},
      {"empty", "", false, false},
      {"another form", "quilpen recovery copy 3\n" + head.substr(head.find('\n') + 1) + "lines 0\n", false,
       false},
      {"lines named by their place", naming + "lines 3\none\n\\=2 123 6000\n\\=7 18446744073709551615 0\n",
       true, true},
      {"a named line of no numbers", naming + "lines 1\n\\=two\n", true, false},
      {"a named line of two numbers", naming + "lines 1\n\\=2 123\n", true, false},
      {"a named line with more after it", naming + "lines 1\n\\=2 123 6000 x\n", true, false},
      {"a named line past the 392 a file gives", naming + "lines 1\n\\=393 1 1\n", true, false},
      {"a named line 0", naming + "lines 1\n\\=0 1 1\n", true, false},
      {"a named line of a length past 32 bits", naming + "lines 1\n\\=2 1 4294967296\n", true, false},
      {"a hash past 64 bits", naming + "lines 1\n\\=2 18446744073709551616 1\n", true, false},
      {"no magic", head.substr(head.find('\n') + 1) + "lines 0\n", false, false},
      {"cut inside the header", head.substr(0, head.find("margins")), false, false},
      {"no count of lines", head, false, false},
      {"a time that is no number", "quilpen recovery copy 1\nwritten soon\n", false, false},
      {"a field left out", "quilpen recovery copy 1\nwritten 100\nname A\n", false, false},
      {"a count too large", head + "lines 393\n", false, false},
      {"a count below zero", head + "lines -1\n", false, false},
      {"a file of too few numbers",
       "quilpen recovery copy 1\nwritten 1\nshown x\nname A\npath /a\nfile 1 2\n", false, false},
      {"a cut mark of no numbers",
       "quilpen recovery copy 1\nwritten 1\nshown x\nname A\npath /a\nfile 1 2 3 4 5\ncut\nform 0 0 1 0\n"
       "margins 3 77\ncursor 1 2 3 0\nlines 0\n",
       false, false},
      {"fields out of order",
       "quilpen recovery copy 1\nwritten 1\nshown x\nname A\npath /a\nfile 1 2 3 4 5\nmargins 3 77\n"
       "form 0 0 1 0\ncursor 1 2 3 0\nlines 0\n",
       false, false},
  };
  TempDir tmp;
  const fs::path path = tmp.path / "x.copy";
  StateFolder::LineReader in;
  for (const auto& c : cases) {
    put(path, c.text);
    CopyRecord r;
    EXPECT_EQ(readCopy(in, path, r, CopyLines::None), c.header) << c.what;
    for (CopyLines keep : {CopyLines::Check, CopyLines::First, CopyLines::All})
      EXPECT_EQ(readCopy(in, path, r, keep), c.whole) << c.what << " " << static_cast<int>(keep);
    EXPECT_EQ(readCopy(path, r), c.whole) << c.what;
  }
  CopyRecord r;
  EXPECT_FALSE(readCopy(tmp.path / "none.copy", r));

  // Lines named by their place stand empty in the lines, each known by its
  // place there and in the file; in a copy of the first form such a line is
  // text like any other.
  put(path, naming + "lines 3\none\n\\=2 123 6000\n\\=1 9 8\n");
  ASSERT_TRUE(readCopy(path, r));
  EXPECT_TRUE(r.naming);
  EXPECT_EQ(r.lines, (std::vector<std::u32string>{U"one", U"", U""}));
  ASSERT_EQ(r.named.size(), 2u);
  EXPECT_EQ(std::tuple(r.named[0].index, r.named[0].line, r.named[0].hash, r.named[0].length),
            std::tuple(size_t{1}, 2, size_t{123}, uint32_t{6000}));
  EXPECT_EQ(std::tuple(r.named[1].index, r.named[1].line, r.named[1].hash, r.named[1].length),
            std::tuple(size_t{2}, 1, size_t{9}, uint32_t{8}));
  EXPECT_EQ(namedLineText(2, FileLines::Line{123, 6000, LineEnd::CrLf}), "\\=2 123 6000");
  put(path, head + "lines 1\n\\=2 123 6000\n");
  ASSERT_TRUE(readCopy(path, r));
  EXPECT_FALSE(r.naming);
  EXPECT_TRUE(r.named.empty());
  EXPECT_EQ(r.lines, std::vector<std::u32string>{U"=2 123 6000"});

  put(path,
      "quilpen recovery copy 1\nwritten 1\nshown x\nname A\npath /a\nfile 1 2 3 4 5\nform 7 9 2 3\n"
      "margins 1 900\ncursor 0 99 -4 5\nlines 0\n");
  ASSERT_TRUE(readCopy(path, r));
  EXPECT_EQ(r.form.encoding, FileForm::Encoding::Cp437);
  EXPECT_EQ(r.form.lineEnds, LineEnd::CrLf);
  EXPECT_EQ(r.scalars.leftMargin, 3);
  EXPECT_EQ(r.scalars.rightMargin, 255);
  EXPECT_EQ(r.scalars.topLine, 1);
  EXPECT_EQ(r.scalars.cursorRow, 24);
  EXPECT_EQ(r.scalars.cursorCol, 1);
  EXPECT_EQ(r.insertMode, -1);
  put(path,
      "quilpen recovery copy 1\nwritten 1\nshown x\nname A\npath /a\nfile 1 2 3 4 5\nform 0 0 1 0\n"
      "margins 22 5\ncursor 500 1 99 0\nlines 0\n");
  ASSERT_TRUE(readCopy(path, r));
  EXPECT_EQ(r.scalars.leftMargin, 22);
  EXPECT_EQ(r.scalars.rightMargin, 23);
  EXPECT_EQ(r.scalars.topLine, MaxLines);
  EXPECT_EQ(r.scalars.cursorRow, 2);
  EXPECT_EQ(r.scalars.cursorCol, 80);
  EXPECT_EQ(r.insertMode, 0);
}

}  // namespace
}  // namespace qp::test
