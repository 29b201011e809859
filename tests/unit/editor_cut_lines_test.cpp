// Ctrl+K cuts the cursor's line (a run of them cuts a block) and Ctrl+U puts
// the cut lines in above the cursor's line, as often as asked.
#include "editor_fixture.h"

namespace qp::test {
namespace {

using Lines = std::vector<std::string>;
using Pos = std::pair<int, int>;

const char* const kCut = "<#11>";
const char* const kPut = "<#21>";
const char* const kUndo = "<#26>";

std::string at(int row, int col) { return "<@" + std::to_string(row) + "," + std::to_string(col) + ">"; }

// A key script in which K stands for Ctrl+K, U for Ctrl+U and Z for Ctrl+Z
// (outside the names in angle brackets).
std::string keys(const std::string& script) {
  std::string out;
  bool inName = false;
  for (char c : script) {
    inName = (inName || c == '<') && c != '>';
    if (!inName && c == 'K') out += kCut;
    else if (!inName && c == 'U') out += kPut;
    else if (!inName && c == 'Z') out += kUndo;
    else out += c;
  }
  return out;
}

TEST(CutLines, CutAndPutBack) {
  struct Case {
    const char* what;
    std::string keys;  // after the cursor is put at row 3, column L (line 2)
    Lines doc;
    Pos cursor;
    size_t cut;  // lines held
  } cases[] = {
      {"one line out, the lines below move up", "K", {"a", "c", "d", "e "}, {3, 3}, 1},
      {"a run of two cuts both", "KK", {"a", "d", "e "}, {3, 3}, 2},
      {"a run put back below, in its order", "KK<Down>U", {"a", "d", "b", "c", "e "}, {6, 3}, 2},
      {"put back twice, two copies", "K<Down>UU", {"a", "c", "b", "b", "d", "e "}, {6, 3}, 1},
      {"a key between starts a new cut", "K<Right><Left>K<Down>U", {"a", "d", "c", "e "}, {5, 3}, 1},
      {"a function key between starts a new cut too", "K<F10>K<Down>U", {"a", "d", "c", "e "}, {5, 3}, 1},
      {"put back above the line the cursor stands in", "K<End>U", {"a", "b", "c", "d", "e "}, {4, 3}, 1},
      {"the cut takes the line's trailing blanks along",
       "<Down><Down><Down>K<Up>U",
       {"a", "b", "c", "e ", "d"},
       {6, 3},
       1},
      {"a run to the end stops at the end of the text",
       "<Down><Down>KKKK<Up>U",
       {"a", "b", "d", "e ", "c"},
       {6, 3},
       2},
      {"nothing cut, nothing put back", "U", {"a", "b", "c", "d", "e "}, {3, 3}, 0},
  };
  for (const Case& c : cases) {
    EditCase e;
    e.run({"a", "b", "c", "d", "e "}, at(3, 3) + keys(c.keys));
    EXPECT_EQ(e.doc(), c.doc) << c.what;
    EXPECT_EQ(e.cursor(), c.cursor) << c.what;
    EXPECT_EQ(e.p().cutLines.size(), c.cut) << c.what;
    // The rows show the document from the top.
    for (int r = 2; r <= 24; ++r) {
      const int i = r - 2 + e.p().topLine;
      EXPECT_EQ(e.h.rowText(r), i <= static_cast<int>(c.doc.size()) ? trimmed("  " + c.doc[i - 1]) : "")
          << c.what << ", row " << r;
    }
  }
}

// F8 with Alt+U and Alt+K with Alt+P keep their own lines: a cut takes
// neither, and putting either back leaves the cut lines as they are.
TEST(CutLines, TheOtherBuffersStayApart) {
  EditCase e;
  e.run({"erase me", "copy me", "cut me", "end"}, keys("<F8><A-k><Down>K<Up><Up><A-u><Home><A-p>U"));
  EXPECT_EQ(e.doc(), (Lines{"cut me", "copy me", "erase me", "copy me", "end"}));
  EXPECT_EQ(e.p().cutLines, (std::vector<std::u32string>{U"cut me"}));
  EXPECT_EQ(e.p().erasedLine, U"");
  EXPECT_EQ(e.p().copiedLine, U"");
}

// Lines put back below the last row bring the view down with them: the
// cursor's line shows on row 24, at column L.
TEST(CutLines, PutBackNearTheBottomRowMovesTheView) {
  const auto lines = numberedLines(40);
  EditCase e;
  e.run(lines, keys("KKK") + at(23, 7) + keys("U"));
  EXPECT_EQ(e.line(22), "Line 1");
  EXPECT_EQ(e.line(25), "Line 25");
  EXPECT_EQ(e.p().topLine, 3);
  EXPECT_EQ(e.cursor(), Pos(24, 3));
  EXPECT_EQ(e.h.rowText(21), "  Line 1");
  EXPECT_EQ(e.h.rowText(24), "  Line 25");
  EXPECT_EQ(e.p().currentLine, 25);
}

// A put that would take the document past 392 lines is refused whole, with
// the line-limit message; up to 392 it is taken.
TEST(CutLines, PutBackPastTheLineLimitIsRefusedWhole) {
  for (int count : {390, 391}) {
    const auto lines = numberedLines(count);
    EditCase e;
    e.run(lines, at(6, 3) + keys("U") + "<F10>", [](Program& p) { p.cutLines = {U"cut one", U"cut two"}; });
    if (count == 390) {
      EXPECT_EQ(e.p().lineCount, 392);
      EXPECT_EQ(e.line(5), "cut one");
      EXPECT_EQ(e.line(7), "Line 5");
      EXPECT_TRUE(e.h.backend.tones.empty());
      continue;
    }
    EXPECT_EQ(e.doc(), lines);
    ASSERT_EQ(e.h.shots.size(), 1u);  // taken while the message stood
    EXPECT_EQ(e.h.shots[0].rowText(25),
              "    392 lines are max.  You may change/delete lines or Press F7 for options.");
    EXPECT_EQ(e.h.backend.tones.size(), 2u);
    EXPECT_EQ(e.cursor(), Pos(6, 3));
  }
}

// One Ctrl+Z takes back a whole run of cuts, or one put; a run broken by
// another key is two changes.
TEST(CutLines, EachRunAndEachPutIsOneChange) {
  const Lines start = {"a", "b", "c", "d", "e"};
  struct Case {
    const char* what;
    std::string keys;  // after the cursor is put at row 3 (line 2)
    Lines doc;
  } cases[] = {
      {"three cuts, one undo", "KKKZ", start},
      {"cuts and a put, one undo takes the put back", "KK<Down>UZ", {"a", "d", "e"}},
      {"and a second the cuts", "KK<Down>UZZ", start},
      {"a put twice, one undo each", "K<Down>UUZ", {"a", "c", "b", "d", "e"}},
      {"a run broken by a key, one undo takes the second part back", "K<Right>KZ", {"a", "c", "d", "e"}},
      {"a run broken by F2, one undo takes the second part back", "K<F2>KZ", {"a", "c", "d", "e"}},
      {"undo and the cut lines stay for Ctrl+U", "KKZ<Down>U", {"a", "b", "b", "c", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    EditCase e;
    e.run(start, at(3, 3) + keys(c.keys));
    EXPECT_EQ(e.doc(), c.doc) << c.what;
  }
}

// The cut lines survive into another document; one that its file cannot
// hold is refused there with the notice, and nothing is put in.
TEST(CutLines, ALineTheFileCannotHoldIsNotPutBack) {
  Harness h;
  h.snapOnF10();
  h.writeFile(h.drive('C') / "OLD.TXT", "plain\r\n");
  h.writeFile(h.drive('C') / "IN.TXT", "fine\n\xE2\x80\x9Cquoted\xE2\x80\x9D\n");
  h.type("IN.TXT<Enter>" + keys("KK") + "<F7>2OLD.TXT<Enter>" + keys("U") + "<F10><F2>");
  h.runFrom([&h] { loadFile(h.p); });
  ASSERT_EQ(h.shots.size(), 1u);
  EXPECT_EQ(h.shots[0].rowText(25), "    \xE2\x80\x9C (U+201C) cannot be kept in a code page 437 file.");
  EXPECT_EQ(h.document(), (Lines{"plain"}));
  EXPECT_EQ(h.readFile(h.drive('C') / "OLD.TXT"), "plain\r\n");
}

}  // namespace
}  // namespace qp::test
