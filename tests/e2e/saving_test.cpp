// Saving with the real program in a pseudo-terminal, through real failures:
// a disk that is full.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace fs = std::filesystem;

// A small file system of its own at `dir`, filled to the last byte.
struct FullDisk {
  fs::path at;
  bool mounted = false;
  explicit FullDisk(const fs::path& dir) : at(dir) {
    fs::create_directories(dir);
    mounted = mount("quilpen-e2e", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  void fill() {
    std::ofstream out(at / "FILLER", std::ios::binary);
    std::string block(512, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
  }
  ~FullDisk() {
    if (mounted) umount2(at.c_str(), MNT_DETACH);
  }
};

// A key typed behind F2 must not take the failure message with it: the
// message stands until a key pressed while it shows, and both keys then
// reach the document in the order typed.
TEST(Saving, AKeyPressedWhileSavingLeavesTheDiskFullMessageStanding) {
  Folder dir;
  FullDisk disk(dir.path / "A");
  if (!disk.mounted) GTEST_SKIP() << "mounting a small file system needs privileges";
  { std::ofstream(disk.at / "DOC.TXT", std::ios::binary) << "the old file\r\n"; }
  disk.fill();

  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(),
                      {"QUILPEN_DRIVE_A=" + disk.at.string(), "XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(atMainMenu(t) && write(t, "A:DOC.TXT"));
  t.send("Dear Ann,");
  ASSERT_TRUE(t.waitForText(2, "          Dear Ann,"));
  t.send(std::string(kF2) + "x");
  ASSERT_TRUE(t.waitFor([&] {
    return t.shows("Disk Not Ready, or Disk Full.  Press any key, and try again!");
  })) << t.row(25);
  EXPECT_EQ(t.fg(25, 11), palette::Error);
  // It waits for a key of its own: the one typed behind F2 does not end it.
  t.send("y");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F2 SAVE") && t.row(2).find("xy") != std::string::npos; }))
      << t.row(2) << "\n"
      << t.row(25);
  // The editor comes back at the start of the text, where both keys land.
  EXPECT_EQ(t.row(2).substr(0, 19), "          xyar Ann,");
  std::ifstream old(disk.at / "DOC.TXT", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>()),
            "the old file\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(disk.at)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"DOC.TXT", "FILLER"}));
  t.signal(SIGTERM);
  int status = -1;
  EXPECT_TRUE(t.waitExit(status));
}

// A function key pressed after F2, in the same write or while "SAVING YOUR
// FILE" shows, waits until the file holds the document as it was at F2;
// then its screen comes, and the keys after it act there.
TEST(Saving, AFunctionKeyAfterF2ActsOnceTheFileIsWritten) {
  struct Case {
    const char* what;
    std::string keys;
    std::function<bool(PtyTerminal&)> done;  // the screen the keys lead to
  };
  auto inEditor = [](PtyTerminal& t, const std::string& row2) {
    return t.shows("F1 HELP") && t.row(2).rfind(row2, 0) == 0 && t.settle(0);
  };
  const Case cases[] = {
      {"F1, a key", std::string(kF1) + "x", [&](PtyTerminal& t) { return inEditor(t, "          Z"); }},
      {"F7, 3", std::string(kF7) + "3", [&](PtyTerminal& t) { return inEditor(t, "          Z"); }},
      {"F3, Enter", std::string(kF3) + "\r", [&](PtyTerminal& t) { return inEditor(t, "          Z"); }},
      {"F5, 7", std::string(kF5) + "7", [&](PtyTerminal& t) { return inEditor(t, "          Z"); }},
      {"F8", kF8, [&](PtyTerminal& t) { return inEditor(t, std::string(80, ' ')); }},
      {"F6", kF6, [&](PtyTerminal& t) { return inEditor(t, std::string(39, ' ') + "Z"); }},
      {"F7, 6, 1", std::string(kF7) + "61", [](PtyTerminal& t) { return t.exited(); }},
  };
  for (const Case& c : cases) {
    for (bool oneWrite : {true, false}) {
      const std::string how = std::string(c.what) + (oneWrite ? " in one write" : " during the message");
      Folder dir;
      PtyTerminal t;
      ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
      ASSERT_TRUE(atMainMenu(t) && write(t, "DOC.TXT")) << how;
      t.send("Z");
      ASSERT_TRUE(t.waitForText(2, "          Z")) << how;
      if (oneWrite) {
        t.send(kF2 + c.keys);
      } else {
        t.send(kF2);
        ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as DOC.TXT"); })) << how;
        t.send(c.keys);
      }
      // Saved first (the file is there), then the keys' own screen, with
      // nothing left to do.
      ASSERT_TRUE(t.waitFor([&] { return fs::exists(dir.path / "DOC.TXT") && c.done(t); }, 8000))
          << how << "\n"
          << t.row(2) << "\n"
          << t.row(25);
      EXPECT_EQ(dir.read("DOC.TXT"), "Z\r\n") << how;
    }
  }
}

// Keys keep their order around a save: a second F2 typed behind more text
// (in one write with the first, or while its message shows) saves that
// text too, after the first save has written what came before it.
TEST(Saving, ASecondF2BehindMoreTextSavesItAfterTheFirst) {
  for (bool oneWrite : {true, false}) {
    Folder dir;
    PtyTerminal t;
    ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
    ASSERT_TRUE(atMainMenu(t) && write(t, "DOC.TXT"));
    if (oneWrite) {
      t.send(std::string("abc") + kF2 + "def" + kF2);
    } else {
      t.send(std::string("abc") + kF2);
      ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as DOC.TXT"); }));
      EXPECT_EQ(dir.read("DOC.TXT"), "abc\r\n");  // written before the message
      t.send(std::string("def") + kF2);
    }
    // Every form the file takes on the way (the second message stands its
    // 3 s, with nothing typed after it).
    std::vector<std::string> seen;
    ASSERT_TRUE(t.waitFor(
        [&] {
          std::string now = dir.read("DOC.TXT");
          if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
          return now == "abcdef\r\n" && t.shows("F1 HELP") && t.settle(0);
        },
        10000))
        << oneWrite << " " << dir.read("DOC.TXT");
    // In one write, "d" ends the first message at once: the first form may
    // stand too briefly to be seen, but never comes after the second.
    if (oneWrite && seen.size() == 1) EXPECT_EQ(seen[0], "abcdef\r\n");
    else EXPECT_EQ(seen, (std::vector<std::string>{"abc\r\n", "abcdef\r\n"})) << oneWrite;
    EXPECT_NE(t.row(2).find("abcdef"), std::string::npos) << t.row(2);
  }
}

}  // namespace
}  // namespace qp::e2e
