// The real program suspended from an interactive shell (bash, with job
// control, in the pseudo-terminal) and brought back with fg: the terminal
// is its own again, keys raw and the screen whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

// The process whose parent is `parent`, or -1.
int childOf(int parent) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // pid (name) state ppid ...: the name may hold blanks and parentheses.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = -1;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
      return std::stoi(name);
  }
  return -1;
}

// A row of the screen that begins with the shell's prompt, below `row`.
bool promptBelow(const PtyTerminal& t, int row) {
  for (int r = row + 1; r <= 25; ++r)
    if (t.row(r).rfind("$ ", 0) == 0) return true;
  return false;
}

int rowShowing(const PtyTerminal& t, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (t.row(r).find(text) != std::string::npos) return r;
  return 0;
}

class Suspend : public ::testing::TestWithParam<int> {};

TEST_P(Suspend, AndFgGiveTheProgramItsRawKeysAndWholeScreenBack) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "needs bash for its job control";
  Folder dir;
  std::ofstream(dir.path / "DOC.TXT", std::ios::binary) << "Dear Ann,\r\n";
  PtyTerminal t;
  t.program = "/bin/bash";
  t.args = {"--norc", "--noprofile", "-i"};
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(),
                      {"PS1=$ ", "HISTFILE=/dev/null", "XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(t.waitFor([&] { return promptBelow(t, 0); })) << t.row(1);
  t.send(std::string(QUILPEN_BINARY) + " DOC.TXT\r");
  ASSERT_TRUE(
      t.waitFor([&] { return t.shows("F1 HELP") && t.row(2).find("Dear Ann,") != std::string::npos; }));
  const int program = childOf(t.pid());
  ASSERT_GT(program, 0);

  ASSERT_EQ(kill(program, GetParam()), 0);
  // The shell has the terminal: it says so, and prompts.
  ASSERT_TRUE(t.waitFor([&] {
    int r = rowShowing(t, "Stopped");
    return r > 0 && promptBelow(t, r);
  })) << t.row(24);
  t.send("fg\r");
  ASSERT_TRUE(t.waitFor([&] {
    return t.altScreen() && t.shows("F1 HELP") && t.row(2).find("Dear Ann,") != std::string::npos &&
           !t.shows("Stopped") && !t.shows("fg");
  })) << t.row(1)
      << "\n"
      << t.row(2) << "\n"
      << t.row(25);
  termios modes{};
  ASSERT_TRUE(t.modes(modes));
  EXPECT_EQ(modes.c_lflag & (ECHO | ICANON | ISIG), 0u) << "keys go to the program as typed, unechoed";

  // A key and F2 act at once, with no Enter after them.
  t.send("Z");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Zear Ann,") != std::string::npos; })) << t.row(2);
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return dir.read("DOC.TXT") == "Zear Ann,\r\n"; }, 6000)) << dir.read("DOC.TXT");
  EXPECT_FALSE(t.shows("^[")) << "nothing was echoed";

  // Quit, and leave the shell.
  t.send(kF7);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }, 6000));
  t.send("6");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return childOf(t.pid()) < 0 && promptBelow(t, 0); }));
  t.send("exit\r");
  int status = -1;
  EXPECT_TRUE(t.waitExit(status));
}

// The writer keeps a scrolling region set while it moves rows with it (a
// new line mid-document): the shell gets the whole screen back, and its
// output scrolls all of it.
TEST(SuspendAfterANewLine, LeavesTheShellTheWholeScreenToScroll) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "needs bash for its job control";
  Folder dir;
  {
    std::ofstream doc(dir.path / "DOC.TXT", std::ios::binary);
    for (int i = 1; i <= 60; ++i) doc << "Line " << i << " of the letter\r\n";
  }
  PtyTerminal t;
  t.program = "/bin/bash";
  t.args = {"--norc", "--noprofile", "-i"};
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(),
                      {"PS1=$ ", "HISTFILE=/dev/null", "XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(t.waitFor([&] { return promptBelow(t, 0); })) << t.row(1);
  t.send(std::string(QUILPEN_BINARY) + " DOC.TXT\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.row(2).find("Line 1 ") != std::string::npos; }));
  const int program = childOf(t.pid());
  ASSERT_GT(program, 0);
  // Two new lines after line 5: rows 7 on move down as a block, twice.
  for (int i = 0; i < 4; ++i) t.send(kDown);
  t.send(std::string(kEnd) + "\r\r");
  ASSERT_TRUE(t.waitFor([&] { return t.row(9).find("Line 6 ") != std::string::npos; })) << t.row(9);

  ASSERT_EQ(kill(program, SIGTSTP), 0);
  ASSERT_TRUE(t.waitFor([&] {
    int r = rowShowing(t, "Stopped");
    return r > 0 && promptBelow(t, r);
  })) << t.row(24);
  t.send("seq 101 140\r");
  ASSERT_TRUE(t.waitFor([&] { return t.row(24).rfind("140 ", 0) == 0 && t.row(25).rfind("$ ", 0) == 0; }))
      << t.row(23) << "\n"
      << t.row(24) << "\n"
      << t.row(25);
  EXPECT_EQ(t.row(1).rfind("117 ", 0), 0u) << t.row(1);

  t.send("fg\r");
  ASSERT_TRUE(t.waitFor([&] { return t.altScreen() && t.row(9).find("Line 6 ") != std::string::npos; }));
  kill(program, SIGKILL);
  ASSERT_TRUE(t.waitFor([&] { return childOf(t.pid()) < 0; }));
  t.send("exit\r");
}

INSTANTIATE_TEST_SUITE_P(BySignal, Suspend, ::testing::Values(SIGTSTP, SIGSTOP), [](const auto& info) {
  return std::string(info.param == SIGTSTP ? "SIGTSTP" : "SIGSTOP");
});

}  // namespace
}  // namespace qp::e2e
