// The line limit in the real program: keys it refuses never keep the keys
// typed after them waiting, and a refused key alone still sounds and waits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kLimit = "392 lines are max.  You may change/delete lines or Press F7 for options.";

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The editor on a document of 392 lines, named on the command line.
bool openFullDocument(PtyTerminal& t, const Folder& dir) {
  std::string doc;
  for (int i = 1; i <= 392; ++i) doc += "line " + std::to_string(i) + "\r\n";
  std::ofstream(dir.path / "FULL.TXT", std::ios::binary) << doc;
  t.args = {"FULL.TXT"};
  return t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}) &&
         t.waitFor([&] { return t.row(2).find("line 1") != std::string::npos && t.shows("F1 HELP"); });
}

bool legendBack(const PtyTerminal& t) { return t.row(25).find("F1 HELP") != std::string::npos; }

// Sixty Enters in one write, as a held key or a paste gives them, then F7:
// each refusal ends as the next key waits, and the MISC MENU comes at once.
TEST(LineLimit, SixtyRefusedEntersThenF7ShowTheMiscMenuWithinTwoSeconds) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(openFullDocument(t, dir));
  std::string burst(60, '\r');
  const auto t0 = Clock::now();
  t.send(burst + kF7);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }, 60000));
  const double took = secondsSince(t0);
  EXPECT_LT(took, 2.0) << "the MISC MENU came after " << took << " s";
}

// One refused Enter with nothing behind it: both tones (two bells) and the
// message for its 4 seconds after them.
TEST(LineLimit, ARefusedEnterAloneSoundsBothTonesAndWaits) {
  Folder dir;
  PtyTerminal t;
  ASSERT_TRUE(openFullDocument(t, dir));
  ASSERT_TRUE(t.settle());
  const size_t before = t.output().size();
  const auto t0 = Clock::now();
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows(kLimit); }));
  ASSERT_TRUE(t.waitFor([&] { return legendBack(t); }, 10000)) << t.row(25);
  const double stood = secondsSince(t0);
  const std::string after = t.output().substr(before);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 2) << "two tones";
  // 0.27 s and 0.55 s of tones, then the 4 s wait.
  EXPECT_GT(stood, 4.7) << "the message stood " << stood << " s";
  EXPECT_LT(stood, 6.0) << "the message stood " << stood << " s";
  EXPECT_NE(t.row(2).find("line 1"), std::string::npos) << "the document is unchanged";
}

}  // namespace
}  // namespace qp::e2e
