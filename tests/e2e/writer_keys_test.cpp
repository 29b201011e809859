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

bool rowHas(const PtyTerminal& t, int r, const std::string& text) {
  return t.row(r).find(text) != std::string::npos;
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
