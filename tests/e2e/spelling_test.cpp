// Ctrl+T in the real program, with the installed en_US dictionary: the
// helper started at the first Ctrl+T, a word replaced and taken back, a
// word added and known in the next run, and a dictionary that is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

// Runs the editor in a pseudo-terminal on a small DOC.TXT and checks the spelling prompt through
// what the screen shows. Each test writes its document and starts the program through open(),
// sends Ctrl+T, then waits for row 25 before sending the next key, since the program draws in its
// own time. The data directory passed to open() decides where added words are kept, so two runs
// given the same one share them.
bool open(PtyTerminal& t, const Folder& dir, const std::string& doc, const std::string& data,
          const std::vector<std::string>& env = {}) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // program starts.
  std::ofstream(dir.path / "DOC.TXT", std::ios::binary) << doc;
  t.args = {"DOC.TXT"};
  std::vector<std::string> vars = {"XDG_DATA_HOME=" + data};
  vars.insert(vars.end(), env.begin(), env.end());
  return t.start("xterm-256color", dir.path.string(), vars) && t.waitFor([&] { return t.shows("F1 HELP"); });
}

bool rowHas(const PtyTerminal& t, int r, const std::string& text) {
  return t.row(r).find(text) != std::string::npos;
}

// The digit row 25 gives a suggestion: "  3 the  " is '3'.
char digitOf(const std::string& row25, const std::string& suggestion) {
  // The two blanks after the word keep "the" from matching a longer suggestion such as "then". In
  // "  3 the  " the match starts at index 3, and the digit is at index 2.
  const size_t at = row25.find(" " + suggestion + "  ");
  if (at == std::string::npos || at < 2) return '\0';
  return row25[at - 1];
}

TEST(SpellingE2e, AWordReplacedFromItsSuggestionsAndTakenBack) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(open(t, dir, "The cat sat on teh mat.\r\nIt was recieved well.\r\n", dir.path.string()));
  EXPECT_FALSE(t.hasChild()) << "nothing of the spelling check before the first Ctrl+T";
  t.send(kSpell);
  ASSERT_TRUE(t.waitForText(25, "Unknown word: teh  1 ")) << t.row(25);
  EXPECT_TRUE(t.hasChild());
  EXPECT_NE(t.row(25).find("  A add  I ignore  N next  Esc stop"), std::string::npos) << t.row(25);
  // The word in reverse, the cursor on its first letter.
  const int col = static_cast<int>(t.row(2).find("teh")) + 1;
  EXPECT_EQ(t.cursorRow(), 2);
  EXPECT_EQ(t.cursorCol(), col);
  EXPECT_EQ(t.bg(2, col), palette::ReverseBg);
  EXPECT_EQ(t.fg(2, col + 2), palette::ReverseFg);
  // "teh" fills col to col + 2, so col + 3 is the first cell past the highlight.
  EXPECT_EQ(t.bg(2, col + 3), palette::Background);
  // The order of the suggestions is the dictionary's, so the digit is read from the screen.
  const char digit = digitOf(t.row(25), "the");
  ASSERT_NE(digit, '\0') << t.row(25);

  t.send(std::string(1, digit));
  ASSERT_TRUE(t.waitFor([&] {
    return rowHas(t, 2, "on the mat.") && rowHas(t, 25, "Unknown word: recieved");
  })) << t.row(2)
      << "\n"
      << t.row(25);
  EXPECT_EQ(t.bg(2, col), palette::Background);
  t.send(kEsc);
  ASSERT_TRUE(t.waitForText(25, "F1 HELP")) << t.row(25);
  // One undo must bring back "teh" alone, leaving row 3 as it was.
  t.send(kUndo);
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 2, "on teh mat."); })) << t.row(2);
  EXPECT_TRUE(rowHas(t, 3, "It was recieved well."));
  EXPECT_TRUE(t.waitFor([&] { return t.cursorRow() == 2 && t.cursorCol() == col; }));
}

TEST(SpellingE2e, AWordAddedIsKnownInTheNextRun) {
  Folder dir, data;
  const auto words = data.path / "quilpen" / "words";
  {
    // This scope ends the first terminal before the word list is read and the second run starts.
    PtyTerminal t;
    ASSERT_TRUE(open(t, dir, "Quilpen is a word processor.\r\n", data.path.string()));
    t.send(kSpell);
    ASSERT_TRUE(t.waitForText(25, "Unknown word: Quilpen")) << t.row(25);
    t.send("a");
    ASSERT_TRUE(t.waitForText(25, "    No more unknown words.")) << t.row(25);
  }
  std::ifstream in(words, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Quilpen\n");
  struct stat st {};
  ASSERT_EQ(stat(words.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  PtyTerminal again;
  ASSERT_TRUE(open(again, dir, "Quilpen is a word processor.\r\n", data.path.string()));
  again.send(kSpell);
  ASSERT_TRUE(again.waitForText(25, "    No more unknown words.")) << again.row(25);
}

TEST(SpellingE2e, NoDictionarySaysWhichAndChangesNothing) {
  Folder dir;
  PtyTerminal t;
  // The notice names the locale without its encoding, and the package in lower case with a hyphen.
  ASSERT_TRUE(open(t, dir, "teh cat\r\n", dir.path.string(), {"LANG=xx_XX.UTF-8"}));
  t.send(kSpell);
  ASSERT_TRUE(
      t.waitForText(25, "    No dictionary for xx_XX: install hunspell-xx-xx, or set QUILPEN_DICTIONARY."))
      << t.row(25);
  t.send(kDownNormal);  // a key ends the notice and is then read
  // Row 3 shows that the Down key moved the cursor as well as ending the notice.
  ASSERT_TRUE(t.waitFor([&] { return rowHas(t, 25, "F1 HELP") && t.cursorRow() == 3; })) << t.row(25);
  EXPECT_TRUE(rowHas(t, 2, "teh cat"));
  EXPECT_EQ(t.bg(2, static_cast<int>(t.row(2).find("teh")) + 1), 1);
}

}  // namespace
}  // namespace qp::e2e
