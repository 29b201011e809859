// A save writes the document's lines and nothing else: one record for each
// of its lineCount lines, whatever the file held before and whatever the
// saves before it wrote.
#include "Harness.h"

namespace qp::test {
namespace {

// Loads `bytes` as C:\IN.TXT through GET A FILE, then types `keys`.
void load(Harness& h, const std::string& bytes, const std::string& keys) {
  h.writeFile(h.drive('C') / "IN.TXT", bytes);
  h.type("IN.TXT<Enter>" + keys);
  h.runFrom([&h] { loadFile(h.p); });
}

TEST(SavedRecords, NoEmptyLineTheDocumentNoLongerHoldsIsWritten) {
  struct Case {
    const char* what;
    std::string file, keys, saved;
    int lines;  // lineCount at the end
  } cases[] = {
      {"text typed after the save of one empty line", "\r\n", "Dear Ann, hello there.<F2>",
       "Dear Ann, hello there.\r\n", 1},
      {"the empty last line a join opened, taken out again", "one\r\ntwo\r\n",
       "<Down><End><Del><F2><Del><F2>", "one\r\ntwo \r\n", 2},
      {"text typed on the file's empty last line", "one\ntwo\n\n", "<Down><Down>three<F2>",
       "one\ntwo\nthree\n", 3},
      {"the last line erased, saved, and put back by undo", "one\ntwo\nthree\n",
       "<Down><Down><F8><F2><#26><F2>", "one\ntwo\nthree\n", 3},
      {"every empty line of the file's end taken out", "one\n\n\n\n", "<Down><Down><Down><Del><Del><Del><F2>",
       "one\n", 1},
      {"a line and an empty one: the first key cycle, a line above it, leaves it out", "two\r\r\n", "<F2>",
       "two\r", 1},
      {"an empty line left last in a file whose last line had no line end", "one\ntwo",
       "<Down><End><Del><F2>", "one\ntwo \n\n", 3},
  };
  for (const Case& c : cases) {
    Harness h;
    load(h, c.file, c.keys);
    EXPECT_EQ(h.p.lineCount, c.lines) << c.what;
    EXPECT_EQ(h.readFile(h.drive('C') / "IN.TXT"), c.saved) << c.what;
  }
}

// WRITE, F2 (the file of one empty line), then text and F2 again: the
// second save holds the one line, not the first save's empty line as well.
TEST(SavedRecords, ANewDocumentSavedTwiceHoldsItsLinesOnly) {
  Harness h;
  h.type("1LETTER.TXT<Enter><Enter><Enter><F2>");
  h.type("Dear Ann, hello there.<F2><Enter>P.S.<F2>");
  h.run();
  EXPECT_EQ(h.readFile(h.drive('C') / "LETTER.TXT"), "Dear Ann, hello there.\r\nP.S.\r\n");
}

}  // namespace
}  // namespace qp::test
