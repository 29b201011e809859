// The terminal writer moves rows that moved as a block with the terminal's
// own line insertion and deletion, and clears line ends: what the terminal
// then shows must be exactly what a full redraw of the same screen shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

struct TermKeys {
  const char* term;
  const char* down;
  const char* end;
  const char* clear;  // what a full redraw starts with
};

void PrintTo(const TermKeys& k, std::ostream* os) { *os << k.term; }

struct Shown {
  char32_t ch;
  int fg, bg;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> snapshot(const PtyTerminal& t) {
  std::vector<Shown> cells;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      // An erased cell holds no character; it shows as a blank.
      char32_t ch = t.at(r, c);
      cells.push_back({ch == 0 ? U' ' : ch, t.fg(r, c), t.bg(r, c)});
    }
  return cells;
}

// Where the screen shown after the updates differs from a full redraw of it.
std::string differences(PtyTerminal& t, const TermKeys& k) {
  t.settle();
  std::vector<Shown> updated = snapshot(t);
  size_t mark = t.output().size();
  // A window-size signal makes the program forget what the terminal shows
  // and paint every cell again.
  t.signal(SIGWINCH);
  if (!t.waitFor([&] { return t.output().find(k.clear, mark) != std::string::npos; }))
    return "no redraw came";
  t.settle();
  std::vector<Shown> redrawn = snapshot(t);
  std::string report;
  for (size_t i = 0; i < updated.size(); ++i) {
    if (updated[i] == redrawn[i]) continue;
    report += "row " + std::to_string(i / 80 + 1) + " col " + std::to_string(i % 80 + 1) + ": char " +
              std::to_string(updated[i].ch) + "/" + std::to_string(redrawn[i].ch) + " fg " +
              std::to_string(updated[i].fg) + "/" + std::to_string(redrawn[i].fg) + " bg " +
              std::to_string(updated[i].bg) + "/" + std::to_string(redrawn[i].bg) + "\n";
    if (report.size() > 2000) break;
  }
  return report;
}

bool openDocument(PtyTerminal& t, const TermKeys& k, const Folder& dir) {
  std::ofstream f(dir.path / "DOC.TXT", std::ios::binary);
  for (int i = 1; i <= 120; ++i) f << "Line " << i << " of the letter, with words to make it long enough\r\n";
  f.close();
  if (!t.start(k.term, dir.path)) return false;
  if (!t.waitFor([&] { return t.shows("MAIN MENU"); })) return false;
  t.send("2");
  if (!t.waitFor([&] { return t.shows("To get a File"); })) return false;
  t.send("DOC.TXT\r");
  return t.waitFor([&] { return t.shows("F7 MISC MENU") && t.row(2).find("Line 1 ") != std::string::npos; });
}

// Sends a key and returns how many bytes its answer took: every key here
// changes the screen or the cursor, so the answer has come once some bytes
// have and the program waits for the next key again.
size_t press(PtyTerminal& t, const std::string& key) {
  t.settle();
  size_t before = t.output().size();
  t.send(key);
  t.waitFor([&] { return t.output().size() > before; }, 2000);
  t.settle();
  return t.output().size() - before;
}

class BlockMoves : public ::testing::TestWithParam<TermKeys> {};

TEST_P(BlockMoves, EnterDelAndPageDownShowWhatAFullRedrawShows) {
  const TermKeys& k = GetParam();
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(openDocument(t, k, dir));
  for (int i = 0; i < 8; ++i) press(t, k.down);
  press(t, k.end);
  ASSERT_EQ(t.cursorRow(), 10);

  // A new line after line 9: lines 10 on move one row down, row 25 stays.
  std::string status = t.row(25);
  size_t enter = press(t, "\r");
  EXPECT_NE(t.row(10).find("Line 9 of"), std::string::npos) << t.row(10);
  EXPECT_EQ(t.row(11).find("Line"), std::string::npos) << t.row(11);
  EXPECT_NE(t.row(12).find("Line 10 of"), std::string::npos) << t.row(12);
  EXPECT_NE(t.row(24).find("Line 22 of"), std::string::npos) << t.row(24);
  EXPECT_EQ(t.row(25), status);
  // Drawn as a moved block, not row by row (that would be well over 1000).
  EXPECT_LT(enter, 400u);
  EXPECT_EQ(differences(t, k), "");

  // Typed text on the new line, more new lines, then joins with Del.
  press(t, "abc def");
  press(t, "\r");
  press(t, "\r");
  press(t, "ghi");
  EXPECT_EQ(differences(t, k), "");
  press(t, "\r");
  press(t, "\r");
  press(t, k.down);
  press(t, k.down);
  press(t, k.end);
  size_t join = press(t, kDel);
  EXPECT_LT(join, 600u);
  EXPECT_EQ(differences(t, k), "");
  for (int i = 0; i < 3; ++i) press(t, kDel);
  EXPECT_EQ(differences(t, k), "");

  // A page on: 22 rows of text, each row's old end cleared.
  press(t, kPgDn);
  EXPECT_EQ(t.row(2).find("Line 1 "), std::string::npos) << t.row(2);
  EXPECT_EQ(differences(t, k), "");
  press(t, kPgDn);
  press(t, kPgUp);
  EXPECT_EQ(differences(t, k), "");

  // New lines at the bottom row: the text scrolls up under the ruler, and
  // the moves in and out of the rows that scroll land where they should.
  while (t.cursorRow() < 24) press(t, k.down);
  for (int i = 0; i < 3; ++i) press(t, "\r");
  press(t, "xyz");
  press(t, "\r");
  EXPECT_EQ(differences(t, k), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, BlockMoves,
                         ::testing::Values(TermKeys{"xterm-256color", "\033OB", "\033OF", "\033[H\033[2J"},
                                           TermKeys{"tmux-256color", "\033OB", "\033[4~", "\033[H\033[J"},
                                           TermKeys{"screen", "\033OB", "\033[4~", "\033[H\033[J"},
                                           TermKeys{"linux", "\033[B", "\033[4~", "\033[H\033[J"},
                                           // No colours, no line insertion: the region scrolls.
                                           TermKeys{"vt100", "\033OB", "\033[4~", "\033[H\033[J"}),
                         [](const auto& info) { return testName(info.param.term); });

}  // namespace
}  // namespace qp::e2e
