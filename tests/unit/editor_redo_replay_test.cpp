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

// The file the keys save, and the file saved after them once Ctrl+Z and
// then Ctrl+Y have been pressed once for each step (F9 counts the steps
// when the keys are done).
std::string savedAfter(const std::string& file, const std::string& keys, bool undoAndRedo) {
  Harness h;
  h.probeOnF9([&h] {
    const int steps = static_cast<int>(h.p.history.done);
    h.type(times(Undo, steps) + times(Redo, steps) + "<F2>");
  });
  load(h, file, keys + (undoAndRedo ? "<F9>" : "<F2>"));
  return h.readFile(h.drive('C') / "IN.TXT");
}

// Each step taken back and put back gives the file the keys gave: the
// trailing blank Del leaves at the end of the last line, a word typed past
// the margin and wrapped, a copy put back that leaves the cursor past the
// margin of a line with no blank to wrap at, a line changed in place in a
// file of mixed line ends.
TEST(RedoReplay, EveryStepTakenBackAndPutBackSavesWhatTheKeysSaved) {
  struct Case {
    const char* what;
    std::string file, keys;
  } cases[] = {
      {"Del at the end of the last line", "e iiiii mmmmm ooooo mm t wwww ttttt c zzzzz ww h pppppp uuu\r",
       "<End><Del>"},
      {"Backspace at the end of a line", "rr z s kkkkkkk yyy rrrrrrrr wwwww j iiiiiiii\n", "<End><BS>"},
      {"words typed past the margin, in an empty file", "", "<C-End>words typed past the margin"},
      {"words typed past the margin, after a line", "one\r\n", "<C-End>words typed past the margin"},
      {"Alt+K, Alt+P of a line with no blank", std::string(91, 'w') + "\n", "<A-k><A-p>"},
      {"Alt+K, Alt+P of a long line", words(159) + "\r\nlast\r\n", "<A-k><A-p>"},
      {"F8, F2, then a line typed where it was", "    indented\r\n    indented\r\r\nxxxxxxx www\n",
       "<Down><F8><F2><End>x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(savedAfter(c.file, c.keys, true), savedAfter(c.file, c.keys, false)) << c.what;
}

}  // namespace
}  // namespace qp::test
