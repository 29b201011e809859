// Ctrl+Y puts back what the key gave, and Ctrl+Z what was there before it,
// and nothing runs again on what they put back: a line left past the right
// margin with the cursor beyond it is not wrapped once more by the key
// cycle that follows.
#include "Harness.h"

namespace qp::test {
namespace {

const std::string Undo = "<#26>", Redo = "<#25>";

// Words to `n` characters in all, no blank at the end.
std::string words(size_t n) {
  std::string s;
  for (int i = 1; s.size() < n; ++i)
    s += (s.empty() ? "" : " ") + std::string("word") + std::to_string(i % 10);
  s.resize(n);
  if (s.back() == ' ') s.back() = 'x';
  return s;
}

void load(Harness& h, const std::string& bytes, const std::string& keys) {
  h.writeFile(h.drive('C') / "IN.TXT", bytes);
  h.type("IN.TXT<Enter>" + keys);
  h.runFrom([&h] { loadFile(h.p); });
}

TEST(RedoReplay, WhatUndoAndRedoPutBackIsSavedAsTheKeyLeftIt) {
  const std::string file = words(159) + "\r\nlast\r\n";
  struct Case {
    const char* what;
    std::string before, after;  // keys before the first save, and between the two saves
  } cases[] = {
      {"Alt+P of a long copy, taken back and put back", "<A-k><A-p>", Undo + Redo},
      {"Alt+P of a long copy, taken back and put back twice", "<A-k><A-p>", Undo + Redo + Undo + Redo},
      {"Alt+P, a move away, then taken back and put back", "<A-k><A-p><Home>", Undo + Redo},
  };
  for (const Case& c : cases) {
    Harness h;
    load(h, file, c.before + "<F2>" + c.after + "<F2>");
    Harness once;
    load(once, file, c.before + "<F2>");
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), once.readFile(once.drive('C') / "IN.TXT")) << c.what;
  }
}

// Undo after a step that left the cursor past the margin: the text before
// the next key comes back, and is not wrapped again either.
TEST(RedoReplay, UndoOfTheKeyAfterALongCopyGivesTheTextAsItWas) {
  const std::string file = words(159) + "\r\nlast\r\n";
  Harness h;
  load(h, file, "<A-k><A-p><F2>Z" + Undo + "<F2>");
  Harness once;
  load(once, file, "<A-k><A-p><F2>");
  EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), once.readFile(once.drive('C') / "IN.TXT"));
}

}  // namespace
}  // namespace qp::test
