// The command line: a file named there, --help, and arguments the program
// does not take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the program in the test's folder, so a relative `arg` is looked up there. True says only
// that the start worked; the caller still waits for the screen it expects.
bool startWith(PtyTerminal& t, const Folder& dir, const std::string& arg) {
  t.args = {arg};
  return t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()});
}

// The ruler's margin markers: the columns of L and R on row 1.
std::pair<size_t, size_t> markers(const PtyTerminal& t) {
  // One element a cell, so index and column differ by one whatever the characters; the UTF-8 of
  // row() would shift after a character of several bytes. A marker that is not found gives npos +
  // 1, which wraps to 0, a column no ruler has.
  std::u32string cells;
  for (int c = 1; c <= 80; ++c) cells += t.at(1, c);
  return {cells.find(U'L') + 1, cells.find(U'R') + 1};
}

TEST(CommandLine, AFileThatExistsOpensInTheEditorWithMarginsFromItsLongestLine) {
  struct Case {
    const char* name;
    bool hostPath;  // given as an absolute path rather than a name in the current folder
  };
  for (const Case& k : {Case{"plain name", false}, Case{"host path", true}}) {
    SCOPED_TRACE(k.name);
    Folder dir;
    fs::create_directory(dir.path / "docs");
    // The longest line has 64 characters: margins 8 and 71.
    const std::string longest(64, 'x');
    std::ofstream(dir.path / "docs" / "LETTER.TXT", std::ios::binary) << "Dear Sir,\r\n"
                                                                      << longest << "\r\nEnd\r\n";
    PtyTerminal t;
    ASSERT_TRUE(
        startWith(t, dir, k.hostPath ? (dir.path / "docs" / "LETTER.TXT").string() : "docs/LETTER.TXT"));
    ASSERT_TRUE(t.waitFor([&] { return t.row(3).find(longest) != std::string::npos && t.shows("F1 HELP"); }))
        << t.row(1) << "\n"
        << t.row(3);
    EXPECT_EQ(t.row(2).find("Dear Sir,"), 7u) << t.row(2);
    EXPECT_EQ(t.row(4).find("End"), 7u) << t.row(4);
    // Columns 8 to 71 are 71 - 8 + 1 = 64, just the longest line, with 7 columns free on the left
    // and 9 on the right.
    EXPECT_EQ(markers(t), std::make_pair(size_t{8}, size_t{71})) << t.row(1);
    EXPECT_TRUE(quit(t));
  }
}

TEST(CommandLine, AMissingFileStartsANewDocumentOfThatName) {
  Folder dir;
  fs::create_directory(dir.path / "docs");
  PtyTerminal t;
  ASSERT_TRUE(startWith(t, dir, "docs/NEW.TXT"));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SET THE MARGINS") && t.shows("LEFT margin"); }));
  // Looked at while the dialog is still open: naming a file does not create it.
  EXPECT_FALSE(fs::exists(dir.path / "docs" / "NEW.TXT"));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("RIGHT margin, from"); }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.cursorVisible(); }));
  // Enter twice took the margins the dialog offered, 11 and 70.
  EXPECT_EQ(markers(t), std::make_pair(size_t{11}, size_t{70})) << t.row(1);
  t.send("hello there");
  ASSERT_TRUE(t.waitForText(2, "hello there"));
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as docs/NEW.TXT"); })) << t.row(12);
  // The file is read only after the save's message was seen and the key row is back.
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F2 SAVE"); }, 6000));
  // The one line was typed without Enter, and the save still ends it with CR LF.
  EXPECT_EQ(dir.read("docs/NEW.TXT"), "hello there\r\n");
  EXPECT_TRUE(quit(t));
}

TEST(CommandLine, AFolderIsReportedAndTheMainMenuFollows) {
  Folder dir;
  fs::create_directory(dir.path / "docs");
  PtyTerminal t;
  ASSERT_TRUE(startWith(t, dir, "docs"));
  ASSERT_TRUE(t.waitForText(25, "Not loaded.  That is a folder, not a file: docs")) << t.row(25);
  EXPECT_EQ(t.fg(25, 6), palette::Error);
  ASSERT_TRUE(atMainMenu(t));
  // The main menu is the usual one: a choice there works.
  t.send("2");
  EXPECT_TRUE(t.waitFor([&] { return t.shows("To get a File:"); }));
  t.send("\r");
  ASSERT_TRUE(atMainMenu(t));
  // The main menu quits with 5 and then 1; quit() starts with F7 and is for the editor.
  t.send("5");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
  t.send("1");
  int status = -1;
  EXPECT_TRUE(t.waitExit(status));
}

// Runs the program without a terminal; its standard output and error.
struct Outcome {
  // The raw status of waitpid, to be taken apart with WIFEXITED and WEXITSTATUS. If the pipes fail
  // it stays -1, which WIFEXITED does not take for a normal exit, so the callers' asserts stop
  // there.
  int status = -1;
  std::string out, err;
};

Outcome runPlain(const std::vector<std::string>& args) {
  Outcome r;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    // execv wants pointers to writable characters and a null at the end. The copy is not touched
    // after its pointers are taken, so they stay valid.
    std::vector<std::string> copy = args;
    std::vector<char*> argv{const_cast<char*>(QUILPEN_BINARY)};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit keeps the child from running the test program's exit
    // handlers and flushing its copied buffers; 127 is neither of the statuses the tests expect.
    _exit(127);
  }
  // The parent must give up its own write ends, or read would never report the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  // Both pipes are read as output comes: draining one to its end first could leave the program
  // blocked on the other once that is full.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && poll(fds, 2, 5000) > 0) {
    for (auto& f : fds) {
      // A closed, empty pipe may report POLLHUP alone, and the read that returns 0 is what ends it
      // here. Its descriptor then becomes -1, which poll passes over.
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(f.fd, buf, sizeof buf);
      if (n <= 0) {
        close(f.fd);
        f.fd = -1;
        --open;
      } else {
        (&f == &fds[0] ? r.out : r.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  waitpid(pid, &r.status, 0);
  return r;
}

TEST(CommandLine, ArgumentsItDoesNotTakeGetAOneLineUsageAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"ONE.TXT", "TWO.TXT"},   {"-x"}, {"--nope"}, {"--help", "LETTER.TXT"}, {"-h", "LETTER.TXT"},
      {"--", "A.TXT", "B.TXT"}, {""},
  };
  for (const auto& args : cases) {
    std::string shown;
    // Brackets make the empty argument visible in the trace, as [].
    for (const auto& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    Outcome r = runPlain(args);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("usage: quilpen [FILE]", 0), 0u) << r.err;
    // The first line break is also the last character. Empty output would pass here, npos being
    // equal to 0 - 1, but fails the check above.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
  }
}

TEST(CommandLine, HelpFitsOneScreenAndVersionStays) {
  Outcome help = runPlain({"--help"});
  ASSERT_TRUE(WIFEXITED(help.status));
  EXPECT_EQ(WEXITSTATUS(help.status), 0);
  EXPECT_EQ(help.err, "");
  std::istringstream in(help.out);
  int lines = 0;
  // size() counts bytes, so a character outside ASCII counts more than once towards the 80.
  for (std::string line; std::getline(in, line); ++lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_LE(lines, 24);
  for (const char* needed :
       {"quilpen FILE", "F1 help", "F2 save", "F7 the MISC MENU", "6, then 1", "QUILPEN_DRIVE_A",
        "QUILPEN_PRINTER", "COMSPEC", "ESCDELAY", "quilpen/printer", "quilpen(1)", "Ctrl+Z", "Ctrl+Y",
        "Ctrl+F", "Ctrl+R", "since the load or WRITE", "Ctrl+S", "Ctrl+K", "Ctrl+U"})
    EXPECT_NE(help.out.find(needed), std::string::npos) << needed;

  Outcome shortHelp = runPlain({"-h"});
  ASSERT_TRUE(WIFEXITED(shortHelp.status));
  EXPECT_EQ(WEXITSTATUS(shortHelp.status), 0);
  EXPECT_EQ(shortHelp.out, help.out) << "-h is --help";

  Outcome version = runPlain({"--version"});
  ASSERT_TRUE(WIFEXITED(version.status));
  EXPECT_EQ(WEXITSTATUS(version.status), 0);
  // Only the start is compared, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("quilpen ", 0), 0u) << version.out;
}

// A start-up warning goes to standard error before the screen is taken,
// where the full screen at once hides it, and again once the screen is
// left, where it stays to be read.
TEST(CommandLine, AStartUpWarningIsSaidAgainOnceTheScreenIsLeft) {
  Folder dir;
  PtyTerminal t;
  // No argument is given, so the program goes to the main menu.
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(),
                      {"XDG_DATA_HOME=" + dir.path.string(), "QUILPEN_FILE_FORMAT=utf9"}));
  ASSERT_TRUE(atMainMenu(t));
  t.send("5");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
  t.send("1");
  int status = -1;
  ASSERT_TRUE(t.waitExit(status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string warning =
      "quilpen: QUILPEN_FILE_FORMAT=utf9 is not cp437-crlf, utf8-lf, utf8-crlf or cp437-lf";
  const std::string& out = t.output();
  // output() keeps every byte written, even what the screen has since covered. The last ESC
  // [?1049l, which leaves the alternate screen, divides it: a warning said only once would make
  // first and last equal, and they could not lie on both sides.
  const size_t first = out.find(warning), last = out.rfind(warning), left = out.rfind("\033[?1049l");
  ASSERT_NE(first, std::string::npos) << "said at start-up";
  ASSERT_NE(left, std::string::npos) << "the screen was left";
  EXPECT_LT(first, left);
  EXPECT_GT(last, left) << "said again after the screen was left";
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.shows("quilpen: QUILPEN_FILE_FORMAT=utf9 is not")) << "and it stays in view";
}

}  // namespace
}  // namespace qp::e2e
