// Undo, redo, find and replace in the real program, as a user types them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

// The editor on a file of these lines, named on the command line.
bool open(PtyTerminal& t, const Folder& dir, const std::vector<std::string>& lines) {
  std::string doc;
  for (const auto& l : lines) doc += l + "\r\n";
  // The unnamed stream is destroyed at the end of this statement, so the file is written out and
  // closed before the program starts and reads it.
  std::ofstream(dir.path / "DOC.TXT", std::ios::binary) << doc;
  t.args = {"DOC.TXT"};
  return t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}) &&
         t.waitFor([&] { return t.row(2).find(lines[0]) != std::string::npos && t.shows("F1 HELP"); });
}

bool rowHas(const PtyTerminal& t, int r, const std::string& text) {
  return t.row(r).find(text) != std::string::npos;
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

TEST(UndoE2e, OverwrittenWordsComeBackAndGoAgain) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(open(t, dir, {"cat dog fox end", "second line"}));
  t.send("owl emu yak");
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "owl emu yak end"); })) << t.row(2);
  // Eleven typed characters have to go back in three undos, so a step must span more than one
  // character.
  t.send(std::string(kUndo) + kUndo + kUndo);
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "cat dog fox end"); })) << t.row(2);
  t.send(std::string(kRedo) + kRedo + kRedo);
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "owl emu yak end"); })) << t.row(2);
  EXPECT_TRUE(rowHas(t, 3, "second line"));
}

TEST(UndoE2e, TwoErasedLinesComeBackWithTwoUndos) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(open(t, dir, numbered(5)));
  t.send(std::string(kF8) + kF8);
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "line 3") && rowHas(t, 4, "line 5"); })) << t.row(2);
  t.send(std::string(kUndo) + kUndo);
  ASSERT_TRUE(t.waitFor([&] {
    return rowHas(t, 2, "line 1") && rowHas(t, 3, "line 2") && rowHas(t, 6, "line 5");
  })) << t.row(2)
      << "\n"
      << t.row(3);
  EXPECT_EQ(t.cursorRow(), 2);
}

TEST(FindE2e, FindsAWordOnLine300AndShowsIt) {
  Folder dir;
  PtyTerminal t;
  auto doc = numbered(392);
  doc[299] = "here is the hidden word";
  ASSERT_TRUE(open(t, dir, doc));
  t.send(kFind);
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 25, "Find: "); }));
  // Typed in capitals against lower-case text, so the search must ignore case to get there.
  t.send("HIDDEN\r");
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "here is the hidden word") && t.shows("F1 HELP"); }))
      << t.row(2);
  EXPECT_TRUE(rowHas(t, 3, "line 301"));
  // find counts from 0 and screen columns from 1. The wait above has already shown that the word
  // is in this row.
  const int col = static_cast<int>(t.row(2).find("hidden")) + 1;
  EXPECT_EQ(t.cursorRow(), 2);
  EXPECT_EQ(t.cursorCol(), col);
}

TEST(ReplaceE2e, FortyReplacedAndOneUndoTakesThemBack) {
  Folder dir;
  PtyTerminal t;
  std::vector<std::string> doc;
  // Two matches on each of 20 lines make the 40 of the message, and the lines fill rows 2 to 21.
  for (int i = 1; i <= 20; ++i) doc.push_back("an apple and an apple, " + std::to_string(i));
  ASSERT_TRUE(open(t, dir, doc));
  t.send(kReplace);
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 25, "Replace: "); }));
  t.send("apple\r");
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 25, "With: "); }));
  t.send("pear\r");
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 25, "Replaced 40 times."); })) << t.row(25);
  EXPECT_TRUE(rowHas(t, 2, "an pear and an pear, 1"));
  EXPECT_TRUE(rowHas(t, 21, "an pear and an pear, 20"));
  t.send(kUndo);
  ASSERT_TRUE(t.waitFor([&] {
    return rowHas(t, 2, "an apple and an apple, 1") && rowHas(t, 21, "apple, 20");
  })) << t.row(2);
  // The wait looked at the first and last lines only; this covers the rows between them too.
  for (int r = 2; r <= 21; ++r) EXPECT_FALSE(rowHas(t, r, "pear")) << r;
}

TEST(UndoE2e, WithNoChangeYetCtrlZChangesNoCell) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(open(t, dir, numbered(30)));
  ASSERT_TRUE(t.settle());
  auto look = [&] {
    std::vector<std::string> r;
    std::vector<int> c;
    for (int i = 1; i <= 25; ++i) {
      r.push_back(t.row(i));
      // Packs both colours into one number, e.g. 7 on 1 gives 113; pairs stay distinct while the
      // background is below 16.
      for (int j = 1; j <= 80; ++j) c.push_back(t.fg(i, j) * 16 + t.bg(i, j));
    }
    return std::make_pair(r, c);
  };
  const auto before = look();
  const int row = t.cursorRow(), col = t.cursorCol();
  t.send(kUndo);
  // No change is expected, so there is no condition to wait for; the screen is compared once
  // output has settled.
  ASSERT_TRUE(t.settle());
  const auto after = look();
  EXPECT_EQ(after.first, before.first);
  EXPECT_EQ(after.second, before.second);
  EXPECT_EQ(t.cursorRow(), row);
  EXPECT_EQ(t.cursorCol(), col);
}

}  // namespace
}  // namespace qp::e2e
