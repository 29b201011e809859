// The reflow with a line far longer than the margins: Del above it and a
// character inserted into a full line above it.
#include <sstream>

#include "Harness.h"

namespace qp::test {
namespace {

std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string longLine(size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) s += "w" + std::to_string(i) + " ";
  return s;
}

// Every word comes through in order, each line up to 392 fits the margins,
// the rest stays on line 392 (with the line-limit message), and no line
// holds on to more memory than its text needs.
TEST(ReflowOfALongLine, EveryWordStaysAndNoLineKeepsSpareMemory) {
  struct Case {
    const char* what;
    std::string keys;
    std::string firstLine;
    std::vector<std::string> leading;  // the words the keys add in front
  } cases[] = {
      {"Del at the end of the line above", "<End><Del>", "Dear Ann,", {}},
      {"a character inserted into a full line above",
       "<Ins>X",
       std::string(70, 'a') + " " + std::string(4, 'b'),
       {"X"}},
  };
  for (const Case& c : cases) {
    Harness h;
    const std::string text = longLine(200000);
    h.edit({c.firstLine, text}, c.keys);
    ASSERT_EQ(h.p.lineCount, MaxLines) << c.what;
    std::string all;
    size_t held = 0, capacity = 0;
    const int width = h.p.rightMargin - h.p.leftMargin + 1;
    for (int i = 1; i <= LineSlots; ++i) {
      if (i <= h.p.lineCount) all += h.line(i) + " ";
      if (i < MaxLines) {
        EXPECT_LE(rtrimLength(h.p.lines.at(i)), width + 1) << c.what << " line " << i;
      }
      held += h.p.lines.at(i).size();
      capacity += h.p.lines.at(i).capacity();
    }
    std::vector<std::string> expected = c.leading;
    for (const auto& w : wordsOf(c.firstLine + " " + text)) expected.push_back(w);
    EXPECT_EQ(wordsOf(all), expected) << c.what;
    EXPECT_GT(h.p.lineLength.at(MaxLines), 100000) << c.what;
    EXPECT_LT(capacity, 2 * held + LineSlots * 64) << c.what;
  }
}

}  // namespace
}  // namespace qp::test
