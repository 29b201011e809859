#pragma once
// What the undo tests share: the document as the editor holds it between
// two keys (every slot, its cached values, the margins, the view and the
// cursor), to compare before and after, and random runs of editing keys.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"

namespace qp::test {

const std::string Undo = "<#26>", Redo = "<#25>";

// Every slot exactly as the editor holds it (0..LineSlots: each character's
// value and the cached lineLength and lineEnd), the line count, the
// margins, the longest line, the view and the screen cursor.
struct DocumentState {
  std::vector<std::u32string> texts;
  std::vector<int> lengths, ends;
  int lineCount = 0, L = 0, R = 0, longestLine = 0;
  std::pair<int, int> cursor;  // screen row and column
  int topLine = 0;
  bool operator==(const DocumentState&) const = default;

  static DocumentState of(const Harness& h) {
    DocumentState s;
    const Program& p = h.p;
    for (int i = 0; i <= LineSlots; ++i) {
      s.texts.push_back(p.lines.at(i).str());
      s.lengths.push_back(p.lineLength.at(i));
      s.ends.push_back(p.lineEnd.at(i));
    }
    s.lineCount = p.lineCount;
    s.L = p.leftMargin;
    s.R = p.rightMargin;
    s.longestLine = p.longestLine;
    s.cursor = {h.cursorRow(), h.cursorCol()};
    s.topLine = p.topLine;
    return s;
  }
  // The document line the cursor stands on.
  int cursorLine() const { return cursor.first + topLine - 2; }
};

// `count` keys drawn from `table`; with `letterRuns`, one draw in four is a
// run of 2 to 6 of the letters a to e instead, so that typed runs grow.
inline std::vector<std::string> randomKeys(std::mt19937& rng, const std::vector<std::string>& table,
                                           int count, bool letterRuns = false) {
  auto rnd = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    if (letterRuns && rnd(0, 3) == 0) {
      for (int n = rnd(2, 6); n > 0; --n) keys.push_back(std::string(1, static_cast<char>('a' + rnd(0, 4))));
    } else {
      keys.push_back(table[static_cast<size_t>(rnd(0, static_cast<int>(table.size()) - 1))]);
    }
  }
  return keys;
}

}  // namespace qp::test
