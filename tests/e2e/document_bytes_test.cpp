// What a save writes, with the real program in a pseudo-terminal, byte for
// byte: the document's lines and no others, through the everyday flows of
// typing, joining, erasing, undo and redo.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

// The program in `dir`, its state folder there too.
struct Session {
  explicit Session(const Folder& folder) : dir(folder) {}
  const Folder& dir;
  PtyTerminal t;
  std::string name;

  // On `file`, holding `bytes`, named on the command line.
  bool open(const std::string& file, const std::string& bytes) {
    std::ofstream(dir.path / file, std::ios::binary) << bytes;
    return open(file);
  }
  bool open(const std::string& file) {
    name = file;
    t.args = {file};
    return start() &&
           t.waitFor([&] { return t.shows("F1 HELP") && t.row(1).find('L') != std::string::npos; });
  }
  bool start() {
    return t.start("xterm-256color", dir.path.string(),
                   {"XDG_DATA_HOME=" + dir.path.string(), "XDG_STATE_HOME=" + dir.path.string()});
  }
  // Keys sent, and the program left to do all they asked: the screen
  // shows `done`, and the program waits for the next key.
  bool keys(
      const std::string& k, const std::function<bool()>& done = [] { return true; }) {
    t.send(k);
    return t.waitFor(done) && t.settle();
  }
  bool rowHas(int r, const std::string& text) const { return t.row(r).find(text) != std::string::npos; }
  // F2, its message seen and gone: the file is written.
  bool save() {
    t.send(kF2);
    return t.waitFor([&] { return t.shows("SAVING YOUR FILE as " + name); }) &&
           t.waitFor([&] { return !t.shows("SAVING YOUR FILE") && t.shows("F1 HELP"); }, 8000) && t.settle();
  }
  // Alt+C's count of lines.
  bool counts(int lines) {
    t.send(kAltC);
    const std::string text = "of a total of " + std::to_string(lines) + " lines";
    return t.waitFor([&] { return t.shows(text); }) &&
           t.waitFor([&] { return !t.shows("of a total of"); }, 8000) && t.settle();
  }
  std::string file() const { return dir.read(name); }
  // The recovery copy holds `text`.
  bool copied(const std::string& text) {
    return t.waitFor([&] {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(dir.path / "quilpen", ec))
        if (e.path().extension() == ".copy" &&
            dir.read("quilpen/" + e.path().filename().string()).find(text) != std::string::npos)
          return true;
      return false;
    });
  }
  bool kill9() {
    t.signal(SIGKILL);
    int status = -1;
    return t.waitExit(status) && WIFSIGNALED(status);
  }
  bool quit() {
    t.send(kF7);
    if (!t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); })) return false;
    t.send("6");
    if (!t.waitFor([&] { return t.shows("1) QUIT Quilpen."); })) return false;
    t.send("1");
    int status = -1;
    return t.waitExit(status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST(DocumentBytes, ANewLetterSavedTwiceHoldsItsOneLine) {
  Folder dir;
  Session s(dir);
  s.name = "LETTER.TXT";
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(atMainMenu(s.t));
  ASSERT_TRUE(write(s.t, s.name));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "\r\n");
  s.t.send("Dear Ann, hello there.");
  ASSERT_TRUE(s.t.waitFor([&] { return s.t.row(2).find("Dear Ann, hello there.") != std::string::npos; }));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "Dear Ann, hello there.\r\n");
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "Dear Ann, hello there.\r\n");
}

TEST(DocumentBytes, TheEmptyLineAJoinOpenedIsGoneOnceDeleted) {
  Folder dir;
  Session s(dir);
  ASSERT_TRUE(s.open("TWO.TXT", "one\r\ntwo\r\n"));
  ASSERT_TRUE(s.keys(std::string(kDown) + kEnd + kDel, [&] { return s.t.cursorRow() == 4; }));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\r\ntwo \r\n\r\n");
  ASSERT_TRUE(s.keys(kDel, [&] { return s.t.cursorRow() == 3; }));
  ASSERT_TRUE(s.counts(2));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\r\ntwo \r\n");
}

TEST(DocumentBytes, TextTypedOnTheFilesEmptyLastLineAddsNoLine) {
  Folder dir;
  Session s(dir);
  ASSERT_TRUE(s.open("three.txt", "one\ntwo\n\n"));
  ASSERT_TRUE(s.counts(3));
  ASSERT_TRUE(s.keys(std::string(kDown) + kDown + "three"));
  ASSERT_TRUE(s.t.waitFor([&] { return s.t.row(4).find("three") != std::string::npos; }));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\ntwo\nthree\n");
}

TEST(DocumentBytes, AnErasedLastLinePutBackByUndoSavesTheFileAsItWas) {
  Folder dir;
  Session s(dir);
  ASSERT_TRUE(s.open("three.txt", "one\ntwo\nthree\n"));
  ASSERT_TRUE(s.keys(std::string(kDown) + kDown + kF8, [&] { return !s.rowHas(4, "three"); }));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\ntwo\n\n");
  ASSERT_TRUE(s.keys(kUndo));
  ASSERT_TRUE(s.t.waitFor([&] { return s.t.row(4).find("three") != std::string::npos; }));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\ntwo\nthree\n");
}

// A copy of a 159-character line put back by Alt+P wraps once and leaves a
// line past the margin; Ctrl+Z and Ctrl+Y give exactly that back.
TEST(DocumentBytes, RedoOfALongCopySavesWhatAltPGave) {
  std::string longLine;
  for (int i = 1; longLine.size() < 159; ++i)
    longLine += (longLine.empty() ? "" : " ") + std::to_string(1000 + i);
  longLine.resize(159);
  Folder dir;
  Session s(dir);
  ASSERT_TRUE(s.open("long.txt", longLine + "\r\nlast\r\n"));
  ASSERT_TRUE(s.keys(kAltK));
  ASSERT_TRUE(s.keys(kAltP, [&] { return s.rowHas(5, "last"); }));
  ASSERT_TRUE(s.save());
  const std::string afterAltP = s.file();
  size_t records = 0;
  for (size_t at = afterAltP.find("\r\n"); at != std::string::npos; at = afterAltP.find("\r\n", at + 2))
    ++records;
  EXPECT_EQ(records, 4U) << afterAltP;
  ASSERT_TRUE(s.keys(kUndo));
  ASSERT_TRUE(s.t.waitFor([&] { return s.t.row(3).find("last") != std::string::npos; }));
  ASSERT_TRUE(s.keys(kRedo));
  ASSERT_TRUE(s.t.waitFor([&] { return s.t.row(3).find("last") == std::string::npos; }));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), afterAltP);
}

// Killed after an edit, restored from the recovery copy and saved: the
// lines the copy holds unchanged from the file on disk keep that file's
// bytes and line ends, exactly as a save without the crash writes them;
// and the file saved so opens and saves again unchanged.
TEST(DocumentBytes, ARestoredCopySavesTheFilesUntouchedBytes) {
  struct Case {
    const char* what;
    std::string name, file, keys, typed, saved;
  } cases[] = {
      {"CR LF, LF and CR line ends", "ends.txt", "one\r\ntwo\nthree\rfour\r\nfive\r\n", "Z", "Zne",
       "Zne\r\ntwo\nthree\rfour\r\nfive\r\n"},
      {"a decomposed line in UTF-8", "cafe.txt", "Cafe\xCC\x81 au lait\nna\xC3\xAFve\nend\n",
       std::string(kDown) + kDown + kEnd + "s", "ends", "Cafe\xCC\x81 au lait\nna\xC3\xAFve\nends\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    {
      Session s(dir);
      ASSERT_TRUE(s.open(c.name, c.file));
      ASSERT_TRUE(s.keys(c.keys));
      ASSERT_TRUE(s.copied(c.typed));
      ASSERT_TRUE(s.kill9());
    }
    {
      Session s(dir);
      s.name = c.name;
      s.t.args = {c.name};
      ASSERT_TRUE(s.start());
      ASSERT_TRUE(s.t.waitFor([&] { return s.t.shows("Restore them Y/N ?"); })) << s.t.row(25);
      s.t.send("y");
      ASSERT_TRUE(s.t.waitFor([&] { return s.t.shows(c.typed) && s.t.shows("F1 HELP"); }));
      ASSERT_TRUE(s.save());
      EXPECT_EQ(s.file(), c.saved);
      ASSERT_TRUE(s.quit());
    }
    // The round trip: opened again and saved untouched, byte for byte.
    Session s(dir);
    ASSERT_TRUE(s.open(c.name));
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.file(), c.saved);
    ASSERT_TRUE(s.quit());
  }
}

// 392 lines, the most a document holds: typed at the end of line 1, the
// text runs on past the right margin to column 79, and the keys after it
// are refused with the line-limit message; line 2 is as it was.
TEST(DocumentBytes, TypingPastTheMarginOfAFullDocumentKeepsTheNextLine) {
  const std::string first = "Dear Ann, this first line of the letter runs long";
  std::vector<std::string> lines = {first, "IMPORTANT SECOND LINE"};
  for (int i = 3; i <= 392; ++i) lines.push_back("line " + std::to_string(i));
  lines.back() = std::string(75, 'z');  // the longest line: margins 3 and 77
  std::string file;
  for (const std::string& l : lines) file += l + "\r\n";
  Folder dir;
  Session s(dir);
  ASSERT_TRUE(s.open("FULL.TXT", file));
  const std::string typed = " and here are more words typed";
  s.t.send(std::string(kEnd) + typed);
  const std::string kept = first + typed.substr(0, 80 - 3 - first.size());
  ASSERT_TRUE(s.t.waitFor([&] { return s.rowHas(2, kept) && s.t.shows("392 lines are max."); }))
      << s.t.row(2);
  ASSERT_TRUE(s.t.waitFor([&] { return s.t.shows("F1 HELP"); }, 15000));
  EXPECT_EQ(s.t.row(3).substr(0, 23), "  IMPORTANT SECOND LINE");
  ASSERT_TRUE(s.save());
  lines[0] = kept;
  std::string saved;
  for (const std::string& l : lines) saved += l + "\r\n";
  EXPECT_TRUE(s.file() == saved) << s.file().substr(0, 160);
}

}  // namespace
}  // namespace qp::e2e
