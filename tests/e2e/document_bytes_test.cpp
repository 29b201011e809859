// What a save writes, with the real program in a pseudo-terminal, byte for
// byte: the document's lines and no others, through the everyday flows of
// typing, joining, erasing, undo and redo.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Folder.h"
#include "PtyTerminal.h"
#include "Steps.h"

namespace qp::e2e {
namespace {

const char* const kF2 = "\033OQ";
const char* const kF8 = "\033[19~";
const char* const kDown = "\033OB";
const char* const kEnd = "\033OF";
const char* const kDel = "\033[3~";
const char* const kAltC = "\033c";
const char* const kUndo = "\x1a";
const char* const kRedo = "\x19";
const char* const kAltK = "\033k";
const char* const kAltP = "\033p";

// The program on `name`, holding `bytes`, named on the command line.
struct Session {
  Folder dir;
  PtyTerminal t;
  std::string name;

  bool open(const std::string& file, const std::string& bytes) {
    name = file;
    std::ofstream(dir.path / file, std::ios::binary) << bytes;
    t.args = {file};
    return start() &&
           t.waitFor([&] { return t.shows("F1 HELP") && t.row(1).find('L') != std::string::npos; });
  }
  bool start() {
    return t.start("xterm-256color", dir.path.string(),
                   {"XDG_DATA_HOME=" + dir.path.string(), "XDG_STATE_HOME=" + dir.path.string()});
  }
  // Keys sent, and the program left to do all they asked.
  bool keys(const std::string& k) {
    t.send(k);
    return t.settle();
  }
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
};

TEST(DocumentBytes, ANewLetterSavedTwiceHoldsItsOneLine) {
  Session s;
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
  Session s;
  ASSERT_TRUE(s.open("TWO.TXT", "one\r\ntwo\r\n"));
  ASSERT_TRUE(s.keys(std::string(kDown) + kEnd + kDel));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\r\ntwo \r\n\r\n");
  ASSERT_TRUE(s.keys(kDel));
  ASSERT_TRUE(s.counts(2));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\r\ntwo \r\n");
}

TEST(DocumentBytes, TextTypedOnTheFilesEmptyLastLineAddsNoLine) {
  Session s;
  ASSERT_TRUE(s.open("three.txt", "one\ntwo\n\n"));
  ASSERT_TRUE(s.counts(3));
  ASSERT_TRUE(s.keys(std::string(kDown) + kDown + "three"));
  ASSERT_TRUE(s.t.waitFor([&] { return s.t.row(4).find("three") != std::string::npos; }));
  ASSERT_TRUE(s.save());
  EXPECT_EQ(s.file(), "one\ntwo\nthree\n");
}

TEST(DocumentBytes, AnErasedLastLinePutBackByUndoSavesTheFileAsItWas) {
  Session s;
  ASSERT_TRUE(s.open("three.txt", "one\ntwo\nthree\n"));
  ASSERT_TRUE(s.keys(std::string(kDown) + kDown + kF8));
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
  Session s;
  ASSERT_TRUE(s.open("long.txt", longLine + "\r\nlast\r\n"));
  ASSERT_TRUE(s.keys(kAltK));
  ASSERT_TRUE(s.keys(kAltP));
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

}  // namespace
}  // namespace qp::e2e
