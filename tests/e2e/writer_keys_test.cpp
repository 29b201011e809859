// The writer's keys in the real program: Ctrl+S saving, Ctrl+K and Ctrl+U
// moving lines, and text pasted from the terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

const char* const kCtrlS = "\x13";
const char* const kCut = "\x0b";
const char* const kPut = "\x15";
const char* const kUndo = "\x1a";
const char* const kDown = "\033[B";
const char* const kF2 = "\033OQ";

bool rowHas(const PtyTerminal& t, int r, const std::string& text) {
  return t.row(r).find(text) != std::string::npos;
}

// The editor on a file of these lines, named on the command line.
bool open(PtyTerminal& t, const Folder& dir, const std::vector<std::string>& lines) {
  std::string doc;
  for (const auto& l : lines) doc += l + "\r\n";
  std::ofstream(dir.path / "DOC.TXT", std::ios::binary) << doc;
  t.args = {"DOC.TXT"};
  return t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}) &&
         t.waitFor([&] { return rowHas(t, 2, lines[0]) && t.shows("F1 HELP"); });
}

// Two lines cut, put back a line lower and saved; two Ctrl+Z take the put
// and the cut back, and the file saved then is the one first read.
TEST(CutLinesE2e, TwoCutsMovedDownSavedAndTakenBack) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(open(t, dir, {"first", "second", "third", "fourth"}));
  t.send(std::string(kCut) + kCut);
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "third") && rowHas(t, 3, "fourth"); })) << t.row(2);
  t.send(kDown);
  t.send(kPut);
  ASSERT_TRUE(t.waitFor([&] {
    return rowHas(t, 2, "third") && rowHas(t, 3, "first") && rowHas(t, 4, "second") && rowHas(t, 5, "fourth");
  })) << t.row(3);
  EXPECT_EQ(t.cursorRow(), 5);
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as DOC.TXT"); })) << t.row(25);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F2 SAVE"); }, 6000)) << t.row(25);
  EXPECT_EQ(dir.read("DOC.TXT"), "third\r\nfirst\r\nsecond\r\nfourth\r\n");
  t.send(std::string(kUndo) + kUndo);
  ASSERT_TRUE(t.waitFor([&] {
    return rowHas(t, 2, "first") && rowHas(t, 3, "second") && rowHas(t, 4, "third") && rowHas(t, 5, "fourth");
  })) << t.row(2);
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as DOC.TXT"); })) << t.row(25);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F2 SAVE"); }, 6000)) << t.row(25);
  EXPECT_EQ(dir.read("DOC.TXT"), "first\r\nsecond\r\nthird\r\nfourth\r\n");
}

// Ctrl+S reaches the program (the terminal's flow control is off) and saves
// as F2 does, the editor going on where it was.
TEST(CtrlSE2e, SavesTheFileAndEditingGoesOn) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(atMainMenu(t) && write(t, "NOTE.TXT"));
  t.send("Dear Ann,");
  ASSERT_TRUE(t.waitForText(2, "          Dear Ann,"));
  t.send(kCtrlS);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as NOTE.TXT"); })) << t.row(25);
  t.send("!");  // ends the message's wait and is typed after it
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F2 SAVE") && rowHas(t, 2, "Dear Ann,!"); })) << t.row(2);
  EXPECT_EQ(dir.read("NOTE.TXT"), "Dear Ann,\r\n");
  EXPECT_TRUE(quit(t));
}

}  // namespace
}  // namespace qp::e2e
