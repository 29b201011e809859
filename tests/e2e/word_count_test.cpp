// Alt+D in the real program: the count of a file as loaded, beside what
// `wc -w` makes of the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

std::string wordsByWc(const std::string& path) {
  std::string out;
  if (FILE* f = popen(("wc -w < '" + path + "'").c_str(), "r")) {
    char buf[64];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.substr(out.find_first_not_of(' '));
}

TEST(WordCountE2e, AltDOnALoadedLetter) {
  Folder dir;
  // 14 words; 19 + 0 + 27 + 12 characters once the blanks ending line 1 are
  // left out; 4 lines.
  const std::string doc = "Dear Ann, thank you   \r\n\r\nfor the tea -- and the cake\r\n  See you, B\r\n";
  std::ofstream(dir.path / "LETTER.TXT", std::ios::binary) << doc;
  ASSERT_EQ(wordsByWc((dir.path / "LETTER.TXT").string()), "14");

  PtyTerminal t;
  t.args = {"LETTER.TXT"};
  ASSERT_TRUE(t.start("xterm-256color", dir.path.string(), {"XDG_DATA_HOME=" + dir.path.string()}));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Dear Ann") && t.shows("F1 HELP"); }));
  t.send(kAltD);
  ASSERT_TRUE(t.waitForText(25, "    The document holds 14 words and 58 characters in 4 lines."))
      << t.row(25);
  // A key ends it and is then read: the cursor goes down a row.
  t.send(kDownNormal);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.cursorRow() == 3; })) << t.row(25);
}

}  // namespace
}  // namespace qp::e2e
