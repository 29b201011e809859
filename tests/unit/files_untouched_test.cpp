// Opening and saving changes nothing the user did not change: each file
// form comes back byte for byte when saved untouched, only the edited line
// changes when one is, and the emergency copy of an edited document holds
// exactly what F2 would have written.
#include "Harness.h"

namespace qp::test {
namespace {

using namespace std::string_literals;

// Loads `bytes` as C:\IN.TXT through GET A FILE, then types `keys`.
void load(Harness& h, const std::string& bytes, const std::string& keys) {
  h.writeFile(h.drive('C') / "IN.TXT", bytes);
  h.type("IN.TXT<Enter>" + keys);
  h.runFrom([&h] { loadFile(h.p); });
}

std::string times(char c, size_t n) { return std::string(n, c); }

std::string repeated(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Form {
  const char* what;
  std::string bytes;   // the file as found
  std::string keys;    // one line edited
  std::string edited;  // the file after those keys and F2
};

const std::string kWide = times('w', 100);
const std::string kMegabyte = repeated("\xC3\xA9", 512 * 1024);  // 1 MB of UTF-8 on one line

const Form kForms[] = {
    {"a line too wide for the screen", "short\r\n" + kWide + "\r\nend\r\n", "<End>X",
     "shortX\r\n" + kWide + "\r\nend\r\n"},
    {"a 1 MB UTF-8 line, no final line end", "first\n" + kMegabyte + "\nlast", "<End>X",
     "firstX\n" + kMegabyte + "\nlast"},
    {"mixed CR LF and LF", "one\r\ntwo\nthree\r\n", "<Down><End>X", "one\r\ntwoX\nthree\r\n"},
    {"CR, LF and CR", "one\rtwo\nthree\r", "<End>X", "oneX\rtwo\nthree\r"},
    {"a lone CR before CR LF", "two\r\r\nend\r\n", "<End>X", "twoX\r\r\nend\r\n"},
    {"lone CRs in a line of an LF file", "ab\nc\r\rd\n", "<Down><End>X", "ab\nc\r\rdX\n"},
    {"UTF-16LE with CR LF", "\xFF\xFEo\0n\0e\0\r\0\n\0t\0w\0o\0\r\0\n\0"s, "<End>X",
     "\xFF\xFEo\0n\0e\0X\r\0\n\0t\0w\0o\0\r\0\n\0"s},
    {"an empty file", "", "X", "X\n"},
    {"no final line end", "first\nlast", "<Down><End>X", "first\nlastX"},
    {"ended by a Ctrl-Z", "one\r\ntwo\r\n\x1a", "<End>X", "oneX\r\ntwo\r\n\x1a"},
    {"no final line end, then a Ctrl-Z", "one\r\ntwo\x1a", "<Down><End>X", "one\r\ntwoX\x1a"},
    {"empty lines at the end", "one\n\n\n", "<End>X", "oneX\n\n\n"},
    {"decomposed UTF-8, a word added to a decomposed line", "Cafe\xCC\x81 au lait\nnai\xCC\x88ve\n",
     "<End> end", "Cafe\xCC\x81 au lait end\nnai\xCC\x88ve\n"},
    {"decomposed UTF-8, a letter typed over in a decomposed line", "Cafe\xCC\x81 au lait\n",
     "<Right><Right>X", "CaXe\xCC\x81 au lait\n"},
    {"decomposed UTF-8, a decomposed letter typed over", "Cafe\xCC\x81 au lait\n",
     "<Right><Right><Right>\xC3\xA8", "Caf\xC3\xA8 au lait\n"},
    {"decomposed UTF-8, a line typed below", "cafe\xCC\x81\nnai\xCC\x88ve\n", "<Down><Down>\xC3\xA9",
     "cafe\xCC\x81\nnai\xCC\x88ve\n\xC3\xA9\n"},
    {"decomposed UTF-8, the same text typed below", "e\xCC\x81\n", "<Down>\xC3\xA9", "e\xCC\x81\n\xC3\xA9\n"},
    {"bytes that are no text", "\x00\x01\xFE\xFF\r\x1b[0m\n\x80\r\n"s, "<Down><Down><End>X",
     "\x00\x01\xFE\xFF\r\x1b[0m\n\x80X\r\n"s},
};

TEST(Untouched, EachFormSavedUntouchedComesBackByteForByte) {
  for (const Form& c : kForms) {
    Harness h;
    load(h, c.bytes, "<F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.bytes) << c.what;
  }
}

TEST(Untouched, EachFormWithOneLineEditedChangesThatLineOnly) {
  for (const Form& c : kForms) {
    Harness h;
    load(h, c.bytes, c.keys + "<F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.edited) << c.what;
  }
}

TEST(Untouched, TheEmergencyCopyIsWhatF2WouldWrite) {
  for (const Form& c : kForms) {
    Harness h;
    h.con.hangupHandler = [&h] { emergencySave(h.p); };
    h.probeOnF9([&h] { h.backend.hangup = true; });
    load(h, c.bytes, c.keys + "<F9>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT.save"), c.edited) << c.what;
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.bytes) << c.what;
  }
}

// The cursor may walk below the text and back before an untouched save;
// standing below it, the document reaches down to the cursor's line, and a
// save then writes the empty lines down to it, as for any document.
TEST(Untouched, EmptyLinesDownToTheCursorAreTheDocuments) {
  const std::string file = "one\r\ntwo\nthree\r\n";
  {
    Harness h;
    load(h, file, "<Down><Down><Down><Down><Down><Up><Up><Up><Up><Up><F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file);
  }
  {
    Harness h;
    load(h, file, "<Down><Down><Down><Down><Down><Down><Down><Down><F2>");
    EXPECT_EQ(h.p.lineCount, 9);
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), file + "\r\n\r\n\r\n\r\n\r\n\r\n");
  }
}

// The document's lines found among the file's across lines put in, taken
// out and changed: each keeps its own line end.
TEST(Untouched, EachLineIsFoundAcrossInsertionsAndDeletions) {
  FileForm form;
  form.encoding = FileForm::Encoding::Utf8;
  form.lineEnds = LineEnd::CrLf;
  form.read = std::make_shared<const FileLines>(std::vector<FileLine>{
      {"a", {}, LineEnd::CrLf}, {"b", {}, LineEnd::Lf}, {"c", {}, LineEnd::Cr}, {"d", {}, LineEnd::Lf}});
  struct Case {
    const char* what;
    std::vector<std::u32string_view> lines;
    std::string file;
  } cases[] = {
      {"as read", {U"a", U"b", U"c", U"d"}, "a\r\nb\nc\rd\n"},
      {"a line put in", {U"a", U"X", U"b", U"c", U"d"}, "a\r\nX\r\nb\nc\rd\n"},
      {"a line taken out", {U"a", U"c", U"d"}, "a\r\nc\rd\n"},
      {"two lines changed in place", {U"a", U"B", U"c", U"D"}, "a\r\nB\nc\rD\n"},
      {"one line made two", {U"a", U"b", U"Y", U"Z", U"d"}, "a\r\nb\nY\rZ\r\nd\n"},
      // The first line end says how the file is read: after a lone LF a
      // lone CR would end no line, so the new first line takes CR LF.
      {"the first line gone, one put at the end", {U"b", U"c", U"d", U"e"}, "b\r\nc\rd\ne\r\n"},
      {"all text gone", {U""}, "\r\n"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (const FileLine& line : fileRecords(form, c.lines))
      bytes += line.bytes + std::string(lineEndBytes(line.end));
    EXPECT_EQ(bytes, c.file) << c.what;
  }
}

// Lines moved, written twice and changed in place among a file with a
// composed line (kept with its own bytes) and two lines of the same text
// with different line ends (kept without theirs): a line found again writes
// the file's bytes and line end, a composed one its decomposed bytes.
TEST(Untouched, MovedDoubledAndChangedLinesAroundAComposedOne) {
  FileForm form;
  form.encoding = FileForm::Encoding::Utf8;
  form.lineEnds = LineEnd::CrLf;
  const std::string decomposed = "Cafe\xCC\x81", composed = "Caf\xC3\xA9";
  form.read = std::make_shared<const FileLines>(std::vector<FileLine>{{"a", {}, LineEnd::CrLf},
                                                                      {decomposed, composed, LineEnd::Lf},
                                                                      {"b", {}, LineEnd::Cr},
                                                                      {"a", {}, LineEnd::Lf},
                                                                      {"c", {}, LineEnd::Lf}});
  const std::u32string cafe = U"Caf\u00E9";
  const std::u32string cafeX = cafe + U"X";
  struct Case {
    const char* what;
    std::vector<std::u32string_view> lines;
    std::string file;
  } cases[] = {
      {"as read", {U"a", cafe, U"b", U"a", U"c"}, "a\r\n" + decomposed + "\nb\ra\nc\n"},
      {"the first line moved to the end (the new first line takes CR LF: see above)",
       {cafe, U"b", U"a", U"c", U"a"},
       decomposed + "\r\nb\ra\nc\na\r\n"},
      {"the last two lines swapped", {U"a", cafe, U"b", U"c", U"a"}, "a\r\n" + decomposed + "\nb\rc\r\na\n"},
      {"the composed line written twice",
       {U"a", cafe, cafe, U"b", U"a", U"c"},
       "a\r\n" + decomposed + "\n" + composed + "\r\nb\ra\nc\n"},
      {"a plain line written twice",
       {U"a", cafe, U"b", U"b", U"a", U"c"},
       "a\r\n" + decomposed + "\nb\rb\r\na\nc\n"},
      {"the composed line changed in place",
       {U"a", cafeX, U"b", U"a", U"c"},
       "a\r\n" + decomposed + "X\nb\ra\nc\n"},
      {"a plain line changed in place", {U"a", cafe, U"B", U"a", U"c"}, "a\r\n" + decomposed + "\nB\ra\nc\n"},
      {"the composed line moved last", {U"a", U"b", U"a", U"c", cafe}, "a\r\nb\ra\nc\n" + composed + "\r\n"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (const FileLine& line : fileRecords(form, c.lines))
      bytes += line.bytes + std::string(lineEndBytes(line.end));
    EXPECT_EQ(bytes, c.file) << c.what;
  }
}

// Saves in a row: each compares with what the one before wrote, and every
// line keeps its own end throughout.
TEST(Untouched, SavesInARowKeepEachLinesEnd) {
  Harness h;
  load(h, "one\r\ntwo\nthree\r", "<End>X<F2><Down><Down><End>Y<F2><Up><Up><End><BS><F2><F2>");
  EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), "one\r\ntwo\nthreeY\r");
  Harness g;
  load(g, "Cafe\xCC\x81\nnext\n", "<End>X<F2><End>Y<F2><Down><Home>Z<F2><F2>");
  EXPECT_EQ(g.readFile(g.drive('C') / "IN.TXT"), "Cafe\xCC\x81XY\nZext\n");
}

// The margins follow the repair of a line too wide for the screen, but the
// document holds the file's lines and no more.
TEST(Untouched, AFileWithAWideLineCountsItsOwnLines) {
  for (const std::string& wide : {times('w', 79), times('w', 200), kMegabyte}) {
    Harness h;
    h.snapOnF10();
    load(h, "short\n" + wide + "\nend", "<A-c><F10>");
    EXPECT_EQ(h.p.rightMargin, 77);
    ASSERT_EQ(h.shots.size(), 1u);
    EXPECT_EQ(h.shots[0].rowText(25),
              "     Editing line 1 of a total of 3 lines.  There are 0 complete pages.")
        << wide.size();
    EXPECT_EQ(h.p.lineCount, 3) << wide.size();
  }
}

}  // namespace
}  // namespace qp::test
