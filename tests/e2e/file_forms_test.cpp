// A UTF-8 file with LF line ends in the real program: its characters show
// as themselves, and a word typed and saved changes that one line only.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

TEST(FileForms, AUtf8FileShowsItsCharactersAndASaveChangesOnlyTheLineTyped) {
  Folder dir;
  const std::string line1 =
      "Caf\xC3\xA9 \xE2\x80\x94 it\xE2\x80\x99s \xE2\x80\x9C"
      "fine\xE2\x80\x9D";
  const std::string original = line1 + "\nit costs 5 \xE2\x82\xAC\nlast line\n";
  std::ofstream(dir.path / "notes.txt", std::ios::binary) << original;

  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("MAIN MENU"); }));
  t.send("2");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("To get a File:"); }));
  t.send("notes.txt\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.row(2).find("Caf") != std::string::npos; }))
      << t.row(2);
  // One character, one cell: the line shows whole, each character in its column.
  const size_t at = t.row(2).find("Caf");
  EXPECT_EQ(t.row(2).substr(at, line1.size()), line1);
  EXPECT_NE(t.row(3).find("it costs 5 \xE2\x82\xAC"), std::string::npos) << t.row(3);
  const int col = static_cast<int>(at) + 1;  // "C" is the row's first character
  EXPECT_EQ(t.at(2, col + 3), U'\u00E9');
  EXPECT_EQ(t.at(2, col + 5), U'\u2014');
  EXPECT_EQ(t.at(2, col + 9), U'\u2019');

  t.send(kDown);
  t.send(kEnd);
  t.send(" now");
  ASSERT_TRUE(t.waitForText(3, "it costs 5 \xE2\x82\xAC now"));
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as notes.txt"); }));
  ASSERT_TRUE(t.waitFor([&] { return !t.shows("SAVING YOUR FILE") && t.shows("F1 HELP"); }, 8000));
  EXPECT_EQ(dir.read("notes.txt"), line1 + "\nit costs 5 \xE2\x82\xAC now\nlast line\n");

  t.send(kF7);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }));
  t.send("6");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
  t.send("1");
  int status = -1;
  EXPECT_TRUE(t.waitExit(status) && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Mixed line ends, a line too wide for the screen and no line end after the
// last line: saved untouched, the file comes back byte for byte; with a
// letter typed over on line 1, only that letter changes.
TEST(FileForms, EachLineKeepsItsOwnLineEndThroughTheRealProgram) {
  Folder dir;
  const std::string wide(90, 'w');
  const std::string original = "one\r\n" + wide + "\nthree\rlast";
  std::ofstream(dir.path / "mixed.txt", std::ios::binary) << original;
  PtyTerminal t;
  t.args = {"mixed.txt"};
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(),
                      {"XDG_DATA_HOME=" + dir.path.string(), "XDG_STATE_HOME=" + dir.path.string()}));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.shows("three"); }));
  auto save = [&] {
    t.send(kF2);
    EXPECT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as mixed.txt"); }));
    EXPECT_TRUE(t.waitFor([&] { return !t.shows("SAVING YOUR FILE") && t.shows("F1 HELP"); }, 8000));
  };
  save();
  EXPECT_EQ(dir.read("mixed.txt"), original);
  t.send("X");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Xne"); }));
  save();
  EXPECT_EQ(dir.read("mixed.txt"), "Xne\r\n" + wide + "\nthree\rlast");
  t.signal(SIGTERM);
  int status = -1;
  EXPECT_TRUE(t.waitExit(status));
}

// A real hangup: the file only opened leaves no copy; once a character is
// typed, the recovery copy holds it, and nothing is written beside the file.
TEST(FileForms, ClosingTheTerminalCopiesOnlyAChangedDocument) {
  for (bool typed : {false, true}) {
    Folder dir;
    std::ofstream(dir.path / "keep.txt", std::ios::binary) << "Caf\xC3\xA9\nsecond\n";
    const std::filesystem::path state = dir.path / "state";
    PtyTerminal t;
    t.args = {"keep.txt"};
    ASSERT_TRUE(t.start("xterm-256color", dir.path.string(),
                        {"XDG_DATA_HOME=" + dir.path.string(), "XDG_STATE_HOME=" + state.string()}));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.shows("Caf\xC3\xA9"); })) << typed;
    if (typed) {
      t.send("x");
      ASSERT_TRUE(t.waitFor([&] { return t.shows("xaf\xC3\xA9"); }));
    }
    t.hangUp();
    int status = -1;
    ASSERT_TRUE(t.waitExit(status)) << typed;
    std::vector<std::string> copies;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(state / "quilpen", ec))
      if (e.path().extension() == ".copy")
        copies.push_back(dir.read("state/quilpen/" + e.path().filename().string()));
    ASSERT_EQ(copies.size(), typed ? 1u : 0u) << typed;
    if (typed) {
      EXPECT_NE(copies[0].find("\nxaf\xC3\xA9\nsecond\n"), std::string::npos) << copies[0];
    }
    std::vector<std::string> beside = dir.files();
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"keep.txt", "state"})) << typed;  // no keep.txt.save
    EXPECT_EQ(dir.read("keep.txt"), "Caf\xC3\xA9\nsecond\n");
  }
}

}  // namespace
}  // namespace qp::e2e
