// A file read only in part, in the real program: whichever name the rename
// gives the document, a save over that same file asks first.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

TEST(CutFile, EveryNameOfTheFileAsksBeforeTheSaveCutsIt) {
  std::string file;
  for (int i = 1; i <= 400; ++i) file += "line " + std::to_string(i) + "\r\n";
  // The last, empty, stands for the file's absolute path.
  for (const std::string alias : {"./d.txt", "D.TXT", "C:d.txt", "C:\\d.txt", ""}) {
    Folder dir;
    std::ofstream(dir.path / "d.txt", std::ios::binary) << file;
    const std::string name = alias.empty() ? (dir.path / "d.txt").string() : alias;
    PtyTerminal t;
    t.args = {"d.txt"};
    ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("Only the first 392 lines of d.txt were read."); })) << name;
    t.send("X");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("Xine 1") && t.shows("F1 HELP"); })) << name;
    t.send(kF3);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("ENTER a new name..."); })) << name;
    t.send(name + "\r");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.shows("Xine 1"); })) << name;
    t.send(kF2);
    ASSERT_TRUE(t.waitFor([&] {
      return t.shows("holds more than these 392 lines. Replace it and lose the rest Y/N ?");
    })) << name
        << ": " << t.row(25);
    t.send("n");
    ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); })) << name;
    EXPECT_EQ(dir.read("d.txt"), file) << name << ": N leaves all 400 lines";
    t.signal(SIGTERM);
    int status = -1;
    EXPECT_TRUE(t.waitExit(status)) << name;
  }
}

}  // namespace
}  // namespace qp::e2e
