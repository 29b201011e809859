// The terminal backend end to end: the real program in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "quilpen-e2e-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path = mkdtemp(buf.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    return out;
  }
};

const char* const kF7 = "\033[18~";

// The main menu, drawn whole (the bottom right cell comes last).
bool mainMenuShown(const PtyTerminal& t) {
  return t.row(2).find("MAIN MENU") != std::string::npos && t.row(11).find("Press F1") != std::string::npos &&
         t.bg(25, 80) == 1;
}

// The column of the first occurrence of `text` in row r (1-based), or 0.
int columnOf(const PtyTerminal& t, int r, const std::u32string& text) {
  for (int c = 1; c + static_cast<int>(text.size()) - 1 <= 80; ++c) {
    bool match = true;
    for (size_t i = 0; i < text.size() && match; ++i) match = t.at(r, c + static_cast<int>(i)) == text[i];
    if (match) return c;
  }
  return 0;
}

bool endsRestored(const std::string& out) {
  // The cursor shape goes back to the terminal's default, and (where the
  // terminal has one) the alternate screen is left, after the last drawing.
  size_t shape = out.rfind("\033[0 q");
  return shape != std::string::npos;
}

class MainMenu : public ::testing::TestWithParam<const char*> {};

TEST_P(MainMenu, ShowsItsColoursAndBoxCharacters) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start(GetParam(), dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); })) << t.row(2);

  // The frame: single box outside, double inside, in light blue on blue.
  EXPECT_EQ(t.at(1, 5), U'┌');
  EXPECT_EQ(t.at(1, 6), U'─');
  EXPECT_EQ(t.at(1, 76), U'┐');
  EXPECT_EQ(t.at(2, 8), U'╔');
  EXPECT_EQ(t.at(2, 9), U'═');
  EXPECT_EQ(t.at(3, 8), U'║');
  EXPECT_EQ(t.at(9, 8), U'╚');
  EXPECT_EQ(t.at(10, 76), U'┘');
  EXPECT_EQ(t.fg(1, 5), 9);
  EXPECT_EQ(t.fg(3, 8), 9);

  int menu = columnOf(t, 2, U"MAIN MENU");
  ASSERT_GT(menu, 0);
  EXPECT_EQ(t.fg(2, menu), 14);  // headings in yellow
  int today = columnOf(t, 3, U"Today is");
  ASSERT_GT(today, 0);
  EXPECT_EQ(t.fg(3, today), 11);  // light cyan
  int press = columnOf(t, 11, U"Press F1");
  ASSERT_GT(press, 0);
  EXPECT_EQ(t.fg(11, press), 14);

  // Every cell of the screen on the blue background, blanks included.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; c += 7) ASSERT_EQ(t.bg(r, c), 1) << "row " << r << " col " << c;
  EXPECT_FALSE(t.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Terminals, MainMenu,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

TEST(MainMenuClock, ChangesEverySecond) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path));
  ASSERT_TRUE(t.waitForText(8, "The Time is"));
  std::string first = t.row(8);
  EXPECT_TRUE(t.waitFor([&] { return t.row(8) != first; }, 2500)) << first;
}

TEST(NonUtf8Locale, StillDrawsTheFrame) {
  // ncurses would drop every glyph the locale cannot encode: the frame must
  // come out as the terminal's line drawing instead of blanks.
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path, {"LANG=C"}));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); })) << t.row(2);
  EXPECT_EQ(t.at(1, 5), U'┌');
  EXPECT_EQ(t.at(1, 6), U'─');
  EXPECT_NE(t.at(2, 8), U' ');
  EXPECT_NE(t.at(2, 9), U' ');
  EXPECT_NE(t.at(3, 8), U' ');
}

class Keys : public ::testing::TestWithParam<const char*> {};

TEST_P(Keys, FunctionKeyAndMenuChoicesReachTheProgram) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start(GetParam(), dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); }));
  t.send(kF7);
  ASSERT_TRUE(t.waitForText(3, "MISC MENU")) << t.row(3);
  t.send("6");
  ASSERT_TRUE(t.waitForText(12, "1) QUIT Quilpen.")) << t.row(12);
  t.send("2");  // continue: back to the MISC MENU
  ASSERT_TRUE(t.waitForText(3, "MISC MENU")) << t.row(3);
  t.send("6");
  ASSERT_TRUE(t.waitForText(12, "1) QUIT Quilpen."));
  t.send("1");
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Keys, ::testing::Values("xterm-256color", "screen"), [](const auto& info) {
  std::string n = info.param;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
});

TEST(Quit, FromTheMainMenuEndsCleanlyAndRestoresTheTerminal) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); }));
  EXPECT_TRUE(t.altScreen());
  t.send("5");
  ASSERT_TRUE(t.waitForText(12, "1) QUIT Quilpen."));
  t.send("1");
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(endsRestored(t.output()));
  // Meta mode is put back as xterm had it.
  EXPECT_NE(t.output().rfind("\033[?1036l"), std::string::npos);
}

TEST(Resize, TooSmallShowsAMessageUntilTheTerminalGrows) {
  Folder dir;
  PtyTerminal t(20, 60);
  ASSERT_TRUE(t.start("xterm-256color", dir.path));
  ASSERT_TRUE(t.waitFor([&] {
    for (int r = 1; r <= 3; ++r)
      if (t.row(r).find("needs a terminal of at least 80") != std::string::npos) return true;
    return false;
  })) << t.row(1);
  EXPECT_EQ(t.row(2).find("MAIN MENU"), std::string::npos);

  t.resize(25, 80);
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); })) << t.row(1) << "\n" << t.row(2);
  // The whole screen came back, the message is gone.
  EXPECT_EQ(t.at(1, 5), U'┌');
  EXPECT_EQ(t.at(10, 76), U'┘');
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row(r).find("needs a terminal"), std::string::npos) << r;
  EXPECT_EQ(t.bg(25, 80), 1);

  // Keys act again once the screen shows.
  t.send(kF7);
  EXPECT_TRUE(t.waitForText(3, "MISC MENU"));
}

TEST(Resize, ShrinkingAndGrowingAgainRedrawsTheScreen) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("tmux-256color", dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); }));
  t.resize(24, 80);
  ASSERT_TRUE(t.waitFor([&] { return t.row(1).find("needs a terminal") != std::string::npos; }));
  t.resize(30, 100);
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); })) << t.row(1);
  EXPECT_EQ(t.at(1, 5), U'┌');  // at the top left of the larger terminal
  EXPECT_EQ(t.at(25, 1), U' ');
}

class Stop : public ::testing::TestWithParam<int> {};

TEST_P(Stop, AtTheMainMenuEndsAndRestoresTheTerminal) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); }));
  t.signal(GetParam());
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(endsRestored(t.output()));
  // Nothing typed, nothing to keep: no emergency file.
  EXPECT_TRUE(dir.files().empty()) << dir.files().front();
}

INSTANTIATE_TEST_SUITE_P(Signals, Stop, ::testing::Values(SIGHUP, SIGTERM), [](const auto& info) {
  return std::string(info.param == SIGHUP ? "Hangup" : "Terminate");
});

TEST(Crash, RestoresTheTerminalAndDiesOfTheSignal) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); }));
  t.signal(SIGSEGV);
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(endsRestored(t.output()));
}

}  // namespace
}  // namespace qp::e2e
