// Saving with the real program in a pseudo-terminal, through real failures:
// a disk that is full.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kF2 = "\033OQ";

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

// WRITE under `name`: the name, the margins dialog with Enter twice (11 and
// 70), then the editor.
bool write(PtyTerminal& t, const std::string& name) {
  if (!t.waitFor([&] { return t.row(2).find("MAIN MENU") != std::string::npos; })) return false;
  t.send("1");
  if (!t.waitFor([&] { return t.shows("Name your file:"); })) return false;
  t.send(name + "\r");
  if (!t.waitFor([&] { return t.shows("LEFT margin"); })) return false;
  t.send("\r");
  if (!t.waitFor([&] { return t.shows("RIGHT margin, from"); })) return false;
  t.send("\r");
  return t.waitFor([&] { return t.shows("F1 HELP"); });
}

// A key pressed while "SAVING YOUR FILE" shows must not take the failure
// message with it: the message stands until a key pressed while it shows,
// and both keys then reach the document in the order typed.
TEST(Saving, AKeyPressedWhileSavingLeavesTheDiskFullMessageStanding) {
  Folder dir;
  FullDisk disk(dir.path / "A");
  if (!disk.mounted) GTEST_SKIP() << "mounting a small file system needs privileges";
  { std::ofstream(disk.at / "DOC.TXT", std::ios::binary) << "the old file\r\n"; }
  disk.fill();

  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(),
                      {"QUILPEN_DRIVE_A=" + disk.at.string(), "XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(write(t, "A:DOC.TXT"));
  t.send("Dear Ann,");
  ASSERT_TRUE(t.waitForText(2, "          Dear Ann,"));
  t.send(kF2);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SAVING YOUR FILE as A:DOC.TXT"); })) << t.row(25);
  t.send("x");
  ASSERT_TRUE(t.waitFor([&] {
    return t.shows("Disk Not Ready, or Disk Full.  Press any key, and try again!");
  })) << t.row(25);
  EXPECT_EQ(t.fg(25, 11), 12);
  // It waits for a key of its own: the one typed during SAVING does not end it.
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

}  // namespace
}  // namespace qp::e2e
