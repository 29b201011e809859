// The writer's keys in the real program: Ctrl+S saving, Ctrl+K and Ctrl+U
// moving lines, and text pasted from the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

#ifndef QUILPEN_BINARY
#define QUILPEN_BINARY "build/quilpen"
#endif

namespace qp::e2e {
namespace {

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
  t.send(kDownNormal);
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

// Quilpen in a tmux server of its own, for pastes that tmux itself makes
// (paste-buffer -p brackets them only when the program asked for that).
struct Tmux {
  std::string socket = "quilpen-e2e-" + std::to_string(getpid());
  bool started = false;

  static std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::string command(const std::string& args) const { return "tmux -L " + socket + " -f /dev/null " + args; }
  bool run(const std::string& args) const {
    return std::system((command(args) + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string output(const std::string& args) const {
    std::string out;
    if (FILE* f = popen(command(args).c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
      pclose(f);
    }
    return out;
  }
  bool start(const Folder& dir, const std::string& args) {
    const std::string program = "cd " + quoted(dir.path.string()) +
                                " && env XDG_STATE_HOME=" + quoted((dir.path / "state").string()) +
                                " XDG_DATA_HOME=" + quoted(dir.path.string()) + " LANG=C.UTF-8 " +
                                QUILPEN_BINARY + " " + args;
    started = run("new-session -d -s e2e -x 80 -y 25 " + quoted(program));
    return started;
  }
  std::string screen() const { return output("capture-pane -p -t e2e"); }
  bool waitFor(const std::function<bool(const std::string&)>& condition, int ms = 5000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (condition(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition(screen());
  }
  bool paste(const std::string& text) const {
    return run("set-buffer -b e2e " + quoted(text)) && run("paste-buffer -p -b e2e -t e2e");
  }
  bool keys(const std::string& names) const { return run("send-keys -t e2e " + names); }
  ~Tmux() {
    if (started) run("kill-server");
  }
};

bool has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

// A real paste of two lines at the start of a line, in the overwrite mode
// the editor starts in: the lines go in above it, whole; one Ctrl+Z gives
// the file back.
TEST(PasteE2e, TwoLinesAtTheStartOfALineInOverwriteModeAndOneUndo) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  Folder dir;
  std::ofstream(dir.path / "DOC.TXT", std::ios::binary) << "first\r\nsecond\r\n";
  Tmux t;
  ASSERT_TRUE(t.start(dir, "DOC.TXT"));
  ASSERT_TRUE(t.waitFor([](const std::string& s) { return has(s, "F1 HELP") && has(s, "second"); }))
      << t.screen();
  ASSERT_TRUE(t.keys("Down"));
  ASSERT_TRUE(t.paste("alpha one\nbeta two\n"));
  ASSERT_TRUE(t.waitFor([](const std::string& s) {
    return has(s, "first\n") && has(s, "alpha one") && has(s, "beta two") && has(s, "second");
  })) << t.screen();
  ASSERT_TRUE(t.keys("F2"));
  ASSERT_TRUE(
      t.waitFor([&](const std::string&) { return dir.read("DOC.TXT").find("alpha") != std::string::npos; }));
  ASSERT_TRUE(t.waitFor([](const std::string& s) { return has(s, "F2 SAVE"); }, 6000)) << t.screen();
  EXPECT_EQ(dir.read("DOC.TXT"), "first\r\nalpha one\r\nbeta two\r\nsecond\r\n");
  ASSERT_TRUE(t.keys("C-z"));
  ASSERT_TRUE(t.waitFor([](const std::string& s) { return !has(s, "alpha") && has(s, "second"); }))
      << t.screen();
  ASSERT_TRUE(t.keys("F2"));
  ASSERT_TRUE(t.waitFor([&](const std::string&) { return dir.read("DOC.TXT") == "first\r\nsecond\r\n"; }))
      << dir.read("DOC.TXT");
}

// A paste at the main menu starts nothing: "1" and Enter in it are text,
// not the choice WRITE.
TEST(PasteE2e, AtTheMainMenuStartsNothing) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(atMainMenu(t));
  ASSERT_TRUE(t.waitFor([&] { return t.output().find("\033[?2004h") != std::string::npos; }))
      << "bracketed paste is on while Quilpen has the screen";
  t.send("\033[200~1\r2\r\033[201~");
  ASSERT_TRUE(t.settle());
  EXPECT_TRUE(rowHas(t, 2, "MAIN MENU"));
  EXPECT_FALSE(t.shows("Name your file:"));
  // A key typed after it is read as the key it is.
  t.send("1");
  EXPECT_TRUE(t.waitFor([&] { return t.shows("Name your file:"); }));
}

// Bracketed paste is off whenever Quilpen leaves the screen: for the shell
// of Alt+S, and at the end.
TEST(PasteE2e, OffForTheShellAndAtTheEnd) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(open(t, dir, {"text"}));
  ASSERT_TRUE(t.settle());
  const size_t on = t.output().rfind("\033[?2004h");
  ASSERT_NE(on, std::string::npos);
  EXPECT_EQ(t.output().find("\033[?2004l", on), std::string::npos);
  t.send(kAltS);
  ASSERT_TRUE(t.waitFor([&] { return t.output().find("\033[?2004l", on) != std::string::npos; }));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Type EXIT"); }));
  t.send("exit\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }));
  const size_t back = t.output().rfind("\033[?2004h");
  EXPECT_GT(back, on) << "on again when the screen comes back";
  EXPECT_TRUE(quit(t));
  EXPECT_NE(t.output().find("\033[?2004l", back), std::string::npos);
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
