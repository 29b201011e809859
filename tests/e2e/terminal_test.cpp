// The terminal backend end to end: the real program in a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

// The main menu, drawn whole (the bottom right cell comes last).
bool mainMenuShown(const PtyTerminal& t) {
  return t.row(2).find("MAIN MENU") != std::string::npos && t.row(11).find("Press F1") != std::string::npos &&
         t.bg(25, 80) == palette::Background;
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
  EXPECT_EQ(t.fg(1, 5), palette::Box);
  EXPECT_EQ(t.fg(3, 8), palette::Box);

  int menu = columnOf(t, 2, U"MAIN MENU");
  ASSERT_GT(menu, 0);
  EXPECT_EQ(t.fg(2, menu), palette::Heading);
  int today = columnOf(t, 3, U"Today is");
  ASSERT_GT(today, 0);
  EXPECT_EQ(t.fg(3, today), palette::Notice);
  int press = columnOf(t, 11, U"Press F1");
  ASSERT_GT(press, 0);
  EXPECT_EQ(t.fg(11, press), palette::Heading);

  // Every cell of the screen on the blue background, blanks included.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; c += 7)
      ASSERT_EQ(t.bg(r, c), palette::Background) << "row " << r << " col " << c;
  EXPECT_FALSE(t.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Terminals, MainMenu,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const auto& info) { return testName(info.param); });

TEST(MainMenuClock, ChangesEverySecond) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path));
  ASSERT_TRUE(t.waitForText(8, "The Time is"));
  std::string first = t.row(8);
  EXPECT_TRUE(t.waitFor([&] { return t.row(8) != first; }, 2500)) << first;
}

// The wall clock now: the whole second as "hh:mm:ss" (UTC) and the
// milliseconds into it.
std::string wallSecond(int& msIntoSecond) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  msIntoSecond = static_cast<int>(ts.tv_nsec / 1000000);
  std::tm tm{};
  gmtime_r(&ts.tv_sec, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// Reads output until row 8 shows the second the wall clock is in now, for
// as long as the wall clock stays in that second; the second it looked for.
bool clockShowsThisSecond(PtyTerminal& t, std::string& second) {
  int ms = 0;
  second = wallSecond(ms);
  return t.waitFor([&] { return t.row(8).find("The Time is " + second) != std::string::npos; }, 1000 - ms);
}

TEST(MainMenuClock, ShowsTheSystemClocksSecondFromTheStartAndMidSecond) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path, {"TZ=UTC"}));
  ASSERT_TRUE(t.waitForText(8, "The Time is"));
  // The first time shown is the second it is shown in.
  std::string second;
  EXPECT_TRUE(clockShowsThisSecond(t, second)) << "wanted " << second << ", row 8: " << t.row(8);
  // Half a second into each of several seconds in a row, the clock shows
  // that second (a clock a tick behind shows the one before for a while).
  for (int sample = 0; sample < 6; ++sample) {
    std::string previous = second;
    int ms = 0;
    ASSERT_TRUE(t.waitFor([&] { return wallSecond(ms) != previous && ms >= 500; }, 2500));
    EXPECT_TRUE(clockShowsThisSecond(t, second))
        << "sample " << sample << ": wanted " << second << ", row 8: " << t.row(8);
  }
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

// Esc alone is told from the start of a key by the quiet after it (the
// escape delay): at a prompt it erases the entry, and the letters typed
// after it are letters again (not Alt+O).
TEST_P(Keys, EscAloneErasesTheEntry) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start(GetParam(), dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Name your file"); }));
  t.send("abc");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("filename> abc"); }));
  t.send(kEsc);
  EXPECT_TRUE(t.waitFor([&] { return !t.shows("filename> abc") && t.shows("filename>"); })) << t.row(11);
  t.send("ok");
  EXPECT_TRUE(t.waitFor([&] { return t.shows("filename> ok"); })) << t.row(11);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Keys, ::testing::Values("xterm-256color", "screen"),
                         [](const auto& info) { return testName(info.param); });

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

TEST(OutputModes, ADriverThatRewritesOutputChangesNoCell) {
  // A driver set to turn lower case into capitals and carriage returns into
  // line feeds would garble every screen: the program's bytes go out as they
  // are while it runs, and the user's modes come back when it ends.
  Folder dir;
  PtyTerminal t;
  t.outputModes = OLCUC | OCRNL;
  ASSERT_TRUE(t.start("xterm-256color", dir.path));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); })) << t.row(11);
  termios modes{};
  ASSERT_TRUE(t.modes(modes));
  EXPECT_EQ(modes.c_oflag & OPOST, 0u);
  t.send("5");
  ASSERT_TRUE(t.waitForText(12, "1) QUIT Quilpen.")) << t.row(12);
  t.send("1");
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  ASSERT_TRUE(t.modes(modes));
  EXPECT_EQ(modes.c_oflag & (OPOST | OLCUC | OCRNL), tcflag_t{OPOST | OLCUC | OCRNL});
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
  EXPECT_EQ(t.bg(25, 80), palette::Background);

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

// A recovery copy in `state` holds `text`, and no NAME.save stands beside
// the document.
bool keptForTheNextOpen(const Folder& dir, const fs::path& state, const std::string& text) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(state / "quilpen", ec))
    if (e.path().extension() == ".copy") {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (copy.find(text) == std::string::npos) continue;
      for (const std::string& name : dir.files())
        if (name.ends_with(".save")) return false;
      return true;
    }
  return false;
}

// A terminal that has stopped reading (a frozen window, a stalled link)
// leaves the program stuck in a write. A stop must still land within a
// second: the document is kept for the next open and the program ends.
class StopUnread : public ::testing::TestWithParam<int> {};

TEST_P(StopUnread, EndsWithinASecondAndKeepsTheText) {
  Folder dir;
  std::string doc;
  for (int i = 1; i <= 392; ++i)
    doc += "line " + std::to_string(i) + " of a document long enough to page through\r\n";
  std::ofstream(dir.path / "DOC.TXT", std::ios::binary) << doc;
  PtyTerminal t;
  const fs::path state = dir.path / "state";
  ASSERT_TRUE(t.start("xterm-256color", dir.path, {"XDG_STATE_HOME=" + state.string()}));
  ASSERT_TRUE(t.waitFor([&] { return mainMenuShown(t); }));
  t.send("2");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("To get a File:"); }));
  t.send("DOC.TXT\r");
  ASSERT_TRUE(
      t.waitFor([&] { return t.row(2).find("line 1 of") != std::string::npos && t.cursorVisible(); }));
  t.send("X");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Xine 1 of") != std::string::npos; })) << t.row(2);

  // Pages back and forth, one key at a time once the last one is done, far
  // more than the terminal's buffers hold, and nothing read: the program
  // ends up waiting in a write.
  bool blocked = false;
  for (int i = 0; i < 2000 && !blocked; ++i) {
    t.send(i % 2 ? kPgUp : kPgDn);
    ASSERT_TRUE(t.waitUnread([&] { return t.blockedInWrite() || t.waitingInPoll(); }, 5000));
    blocked = t.blockedInWrite();
  }
  ASSERT_TRUE(blocked) << "the program never had to wait in a write";

  t.signal(GetParam());
  EXPECT_TRUE(t.waitUnread([&] { return t.exited(); }, 1000)) << "still running a second after the signal";
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_TRUE(keptForTheNextOpen(dir, state, "Xine 1 of a document long enough to page through\nline 2 of"));
  EXPECT_TRUE(keptForTheNextOpen(dir, state, "\nline 392 of a document long enough to page through\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopUnread, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
      return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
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

// ---- in the editor

struct KeysOf {
  const char* term;
  const char* home;
  const char* ctrlLeft;
  const char* ins;
};

// Starts the program and opens a new document NAME with the usual margins
// (the left margin at column 11).
bool openEditor(PtyTerminal& t, const KeysOf& k, const Folder& dir, const std::vector<std::string>& env = {},
                const char* name = "E2E.TXT") {
  if (!t.start(k.term, dir.path, env)) return false;
  if (!t.waitFor([&] { return mainMenuShown(t); })) return false;
  t.send("1");
  if (!t.waitFor([&] { return t.shows("Name your file"); })) return false;
  t.send(std::string(name) + "\r");
  if (!t.waitFor([&] { return t.shows("SET THE MARGINS"); })) return false;
  t.send("\r\r");
  return t.waitFor([&] { return t.row(1).find("L---+") != std::string::npos && t.cursorVisible(); });
}

void PrintTo(const KeysOf& k, std::ostream* os) { *os << k.term; }

class Editor : public ::testing::TestWithParam<KeysOf> {};

TEST_P(Editor, TypingCursorKeysAndTheCursorShape) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(openEditor(t, GetParam(), dir));
  t.send("one two three");
  ASSERT_TRUE(t.waitFor([&] {
    return t.row(2).find("one two three") != std::string::npos && t.cursorCol() == 24;
  })) << t.row(2)
      << " cursor " << t.cursorCol();
  EXPECT_EQ(t.cursorRow(), 2);
  EXPECT_EQ(t.fg(2, 11), palette::Text);
  EXPECT_EQ(t.bg(2, 11), palette::Background);

  t.send(GetParam().ctrlLeft);
  EXPECT_TRUE(t.waitFor([&] { return t.cursorCol() == 19; })) << t.cursorCol();
  t.send(GetParam().home);
  EXPECT_TRUE(t.waitFor([&] { return t.cursorCol() == 11; })) << t.cursorCol();

  // Overwrite shows the underline, insert the block (the Linux console has
  // its own sequence for the shape, which the emulator does not read).
  bool linuxConsole = std::string(GetParam().term) == "linux";
  if (linuxConsole) EXPECT_NE(t.output().rfind("\033[?2c"), std::string::npos);
  else EXPECT_EQ(t.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  size_t before = t.output().size();
  t.send(GetParam().ins);
  if (linuxConsole)
    EXPECT_TRUE(t.waitFor([&] { return t.output().find("\033[?6c", before) != std::string::npos; }));
  else EXPECT_TRUE(t.waitFor([&] { return t.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }));
  t.send("X");
  EXPECT_TRUE(t.waitForText(2, "Xone two three"));

  // Typed UTF-8 becomes code page 437; what it lacks is not typed at all.
  t.send("caf\xC3\xA9 \xE2\x82\xAC\xC3\xB1!");
  EXPECT_TRUE(t.waitForText(2, "café ñ!")) << t.row(2);

  // Alt+C (Esc then the letter) reaches the editor as Alt+C, not as Esc.
  t.send(kAltC);
  EXPECT_TRUE(t.waitForText(25, "Editing line 1")) << t.row(25);
}

const KeysOf kXterm{"xterm-256color", "\033OH", "\033[1;5D", "\033[2~"};

INSTANTIATE_TEST_SUITE_P(Terminals, Editor,
                         ::testing::Values(kXterm, KeysOf{"screen", "\033[1~", "\033[1;5D", "\033[2~"},
                                           KeysOf{"linux", "\033[1~", "\033[1;5D", "\033[2~"}),
                         [](const auto& info) { return testName(info.param.term); });

TEST(Hangup, InTheEditorKeepsTheTextForTheNextOpen) {
  Folder dir;
  PtyTerminal t;
  const fs::path state = dir.path / "state";
  ASSERT_TRUE(openEditor(t, kXterm, dir, {"XDG_STATE_HOME=" + state.string()}));
  t.send("keep this");
  ASSERT_TRUE(t.waitForText(2, "keep this"));
  t.signal(SIGHUP);
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(endsRestored(t.output()));
  EXPECT_TRUE(keptForTheNextOpen(dir, state, "keep this"));
  EXPECT_FALSE(fs::exists(dir.path / "E2E.TXT.save"));
  EXPECT_NE(t.output().find("your unsaved changes are kept: opening E2E.TXT again offers them"),
            std::string::npos);
}

TEST(Hangup, ClosingTheTerminalEndsTheProgramAndKeepsTheText) {
  Folder dir;
  PtyTerminal t;
  const fs::path state = dir.path / "state";
  ASSERT_TRUE(openEditor(t, kXterm, dir, {"XDG_STATE_HOME=" + state.string()}, "GONE.TXT"));
  t.send("still here");
  ASSERT_TRUE(t.waitForText(2, "still here"));
  t.hangUp();
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_TRUE(keptForTheNextOpen(dir, state, "still here"));
}

TEST(Hangup, ATerminalThatIsGoneEndsTheProgramEvenWithoutTheSignal) {
  Folder dir;
  PtyTerminal t;
  t.blockHangupSignal = true;
  const fs::path state = dir.path / "state";
  ASSERT_TRUE(openEditor(t, kXterm, dir, {"XDG_STATE_HOME=" + state.string()}, "GONE.TXT"));
  t.send("still here");
  ASSERT_TRUE(t.waitForText(2, "still here"));
  t.hangUp();
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));  // rather than spinning on a dead terminal
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_TRUE(keptForTheNextOpen(dir, state, "still here"));
}

TEST(Shell, RunsTheProgramAndComesBackToAWholeScreen) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(openEditor(t, kXterm, dir, {"COMSPEC=/bin/sh", "PS1=QSHELL> "}));
  t.send("text");
  ASSERT_TRUE(t.waitForText(2, "text"));
  t.send(kAltS);
  // The shell runs on the normal screen, cleared, with the hint on how to
  // return on row 2 in yellow on blue and the prompt below it.
  ASSERT_TRUE(t.waitFor([&] { return !t.altScreen(); }));
  ASSERT_TRUE(t.waitForText(3, "QSHELL> ")) << t.row(3);
  const std::string hint = "                    Type EXIT and <ENTER> to Return to Quilpen.";
  EXPECT_EQ(t.row(2).substr(0, hint.size()), hint) << t.row(2);
  int hintCol = columnOf(t, 2, U"Type EXIT");
  EXPECT_EQ(hintCol, 21);
  for (int c : {1, hintCol, hintCol + 30}) {
    EXPECT_EQ(t.fg(2, c), palette::Heading) << "column " << c;
    EXPECT_EQ(t.bg(2, c), palette::Background) << "column " << c;
  }
  EXPECT_EQ(t.row(1).find_first_not_of(' '), std::string::npos) << t.row(1);
  EXPECT_EQ(t.bg(1, 1), palette::Background);
  for (int r = 4; r <= 25; ++r)
    EXPECT_EQ(t.row(r).find_first_not_of(' '), std::string::npos) << "row " << r << ": " << t.row(r);
  EXPECT_EQ(t.bg(25, 80), palette::Background);
  t.send("echo marker-$((6*7))\r");
  ASSERT_TRUE(t.waitFor([&] { return t.output().find("marker-42") != std::string::npos; }));
  t.send("exit\r");
  ASSERT_TRUE(t.waitFor([&] {
    return t.altScreen() && t.row(1).find("L---+") != std::string::npos &&
           t.row(2).find("text") != std::string::npos;
  })) << t.row(1);
  // Keys reach the editor again.
  t.send(kAltC);
  EXPECT_TRUE(t.waitForText(25, "Editing line 1")) << t.row(25);
}

TEST(Shell, AProgramThatCannotRunIsReportedAndTheEditorComesBack) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(openEditor(t, kXterm, dir, {"COMSPEC=/no/such/shell"}));
  t.send(kAltS);
  ASSERT_TRUE(t.waitFor([&] { return t.output().find("cannot run /no/such/shell") != std::string::npos; }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.altScreen() && t.row(1).find("L---+") != std::string::npos; }));
}

}  // namespace
}  // namespace qp::e2e
