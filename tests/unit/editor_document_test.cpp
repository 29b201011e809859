// The document's own operations over the line table: whether it holds
// text, and emptying it.
#include "Harness.h"

namespace qp::test {
namespace {

TEST(Document, HoldsTextLooksAtTheDocumentsLinesOnly) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::u32string>> slots;
    int lineCount;
    bool holds;
  } cases[] = {
      {"an empty line", {}, 1, false},
      {"no lines", {{1, U"x"}}, 0, false},
      {"a line of blanks", {{2, U"   "}}, 2, true},
      {"the last line", {{5, U"end"}}, 5, true},
      {"text below the last line", {{6, U"gone"}}, 5, false},
      {"a count below zero", {{1, U"x"}}, -3, false},
      {"a count past the table", {{LineSlots, U"top"}}, LineSlots + 40, true},
  };
  for (const auto& c : cases) {
    Harness h;
    for (const auto& [slot, text] : c.slots) h.p.lines[slot] = text;
    h.p.lineCount = c.lineCount;
    EXPECT_EQ(holdsText(h.p), c.holds) << c.what;
  }
}

TEST(Document, EmptyingReachesEverySlotAndKeepsTheLengthsUnlessAsked) {
  for (const Lengths lengths : {Lengths::Kept, Lengths::Cleared}) {
    Harness h;
    h.p.leftMargin = 5;
    for (const int slot : {1, 2, 3, 200, LineSlots}) {
      h.p.lines[slot] = U"text ";
      h.p.lineLength[slot] = 4;
      h.p.lineEnd[slot] = 9;
    }
    h.p.lineCount = 2;  // slots beyond the count hold text too (head-room)
    emptyDocument(h.p, lengths);
    const bool cleared = lengths == Lengths::Cleared;
    for (const int slot : {1, 2, 3, 200, LineSlots}) {
      EXPECT_TRUE(std::as_const(h.p.lines)[slot].empty()) << slot;
      EXPECT_EQ(h.p.lineLength[slot], cleared ? 0 : 4) << slot;
      EXPECT_EQ(h.p.lineEnd[slot], cleared ? 5 : 9) << slot;
    }
    EXPECT_EQ(h.p.lineCount, 2) << "the count is the caller's";
  }
}

}  // namespace
}  // namespace qp::test
