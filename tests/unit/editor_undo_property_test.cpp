// Undo and redo over random editing: random keys from the whole editing key
// table on random documents, a look at the state between every two keys;
// then Ctrl+Z until nothing is left gives back the document, the margins,
// every cached value and the cursor as they stood before the first change,
// and Ctrl+Y until nothing is left gives back the document after the keys.
#include <random>
#include <sstream>

#include "editor_fixture.h"

namespace qp::test {
namespace {

const std::string Undo = "<#26>", Redo = "<#25>";

// Everything an undo puts back, as the editor holds it between two keys.
struct State {
  std::vector<std::string> slots;  // texts of slots 1..420
  std::vector<int> lengths, ends;  // lineLength, lineEnd of slots 1..420
  int lineCount = 0, L = 0, R = 0, longestLine = 0;
  int line = 0, col = 0;  // the cursor's line and column

  static State of(Harness& h) {
    State s;
    const Program& p = h.p;
    for (int i = 1; i <= LineSlots; ++i) {
      s.slots.push_back(toUtf8(p.lines.at(i).str()));
      s.lengths.push_back(p.lineLength.at(i));
      s.ends.push_back(p.lineEnd.at(i));
    }
    s.lineCount = p.lineCount;
    s.L = p.leftMargin;
    s.R = p.rightMargin;
    s.longestLine = p.longestLine;
    s.line = h.cursorRow() + p.topLine - 2;
    s.col = h.cursorCol();
    return s;
  }
  // The document: lines 1..lineCount without the empty lines the cursor
  // draws after it when it stands below the text.
  std::vector<std::string> document() const {
    int n = lineCount;
    while (n > 0 && slots[static_cast<size_t>(n - 1)].empty()) --n;
    return {slots.begin(), slots.begin() + n};
  }
  bool sameText(const State& o) const { return slots == o.slots && L == o.L && R == o.R; }
  // What differs, for the failure message.
  std::string against(const State& o) const {
    std::ostringstream os;
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] != o.slots[i])
        os << "slot " << i + 1 << " '" << slots[i] << "' / '" << o.slots[i] << "'; ";
      if (lengths[i] != o.lengths[i])
        os << "lineLength " << i + 1 << " " << lengths[i] << "/" << o.lengths[i] << "; ";
      if (ends[i] != o.ends[i]) os << "lineEnd " << i + 1 << " " << ends[i] << "/" << o.ends[i] << "; ";
    }
    if (lineCount != o.lineCount) os << "lineCount " << lineCount << "/" << o.lineCount << "; ";
    if (L != o.L || R != o.R) os << "margins " << L << "," << R << "/" << o.L << "," << o.R << "; ";
    if (longestLine != o.longestLine) os << "longestLine " << longestLine << "/" << o.longestLine << "; ";
    if (line != o.line || col != o.col)
      os << "cursor " << line << "," << col << "/" << o.line << "," << o.col;
    return os.str();
  }
};

// Every key of the editor's table that edits or moves (F4 with its answer;
// a key that shows a notice with the key that ends it), and the blank and
// letters typed.
std::vector<std::string> editingKeys() {
  return {"a",           "b",
          "e",           "x",
          " ",           " ",
          "<BS>",        "<Tab>",
          "<Enter>",     "<Ins>",
          "<Del>",       "<Left>",
          "<Right>",     "<Home>",
          "<End>",       "<Up>",
          "<Down>",      "<PgUp>",
          "<PgDn>",      "<C-Home>",
          "<C-End>",     "<C-Left>",
          "<C-Right>",   "<A-a>",
          "<A-z>",       "<A-b><#1>",
          "<A-f>",       "<A-k>",
          "<A-p>",       "<A-u>",
          "<A-l>",       "<A-m>",
          "<A-n>",       "<F4>5<Enter>",
          "<F4><Enter>", "<F6>",
          "<F8>",        "<A-c><#1>",
          "<A-t><#1>",   "<#7>",
          "<Esc>"};
}

std::vector<std::string> randomLines(std::mt19937& rng, int n, int width) {
  std::vector<std::string> out;
  auto rnd = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < n; ++i) {
    std::string l = rnd(0, 5) == 0 ? "    " : "";
    const int target = rnd(0, 4) == 0 ? 0 : rnd(1, width);
    while (static_cast<int>(l.size()) < target) {
      std::string w(static_cast<size_t>(rnd(1, 7)), static_cast<char>('a' + rnd(0, 25)));
      if (static_cast<int>(l.size() + w.size()) + 1 > width) break;
      l += (l.empty() || l.back() == ' ' ? "" : " ") + w;
    }
    if (rnd(0, 6) == 0) l += "  ";  // trailing blanks
    out.push_back(l);
  }
  return out;
}

struct UndoRun {
  UndoRun(Harness& harness, std::mt19937 r) : h(harness), rng(r) {}
  Harness& h;
  std::mt19937 rng;
  std::vector<std::string> keys;  // the prefix, one key (or key and answer) each
  size_t next = 0;
  std::vector<State> before;  // the state before each key of the prefix
  State afterPrefix;
  int phase = 0;  // 0 the prefix, 1 undone, 2 redone
  std::string failure;
  int firstChange = -1;

  void look() {
    if (phase == 0) {
      State s = State::of(h);
      if (!before.empty() && firstChange < 0) {
        const State& b = before.back();
        if (!s.sameText(b) || s.document() != b.document()) firstChange = static_cast<int>(before.size()) - 1;
      }
      if (next < keys.size()) {
        before.push_back(std::move(s));
        h.type(keys[next++] + "<F9>");
        return;
      }
      afterPrefix = std::move(s);
      phase = 1;
      h.type(times(Undo, static_cast<int>(keys.size()) + 2) + "<F9>");
      return;
    }
    if (phase == 1) {
      const State s = State::of(h);
      const State& start = before[static_cast<size_t>(firstChange < 0 ? 0 : firstChange)];
      if (firstChange >= 0) {
        const std::string diff = s.against(start);
        if (!diff.empty()) failure = "undo: " + diff;
      } else if (!s.sameText(start)) {
        failure = "undo without a change moved text";
      }
      phase = 2;
      h.type(times(Redo, static_cast<int>(keys.size()) + 2) + "<F9>");
      return;
    }
    if (phase == 2) {
      const State s = State::of(h);
      if (!s.sameText(afterPrefix) || s.document() != afterPrefix.document())
        failure = "redo: " + s.against(afterPrefix);
      phase = 3;
    }
  }
};

TEST(UndoProperty, UndoingEveryStepGivesTheStartAndRedoingGivesTheEnd) {
  const auto table = editingKeys();
  int withChanges = 0;
  for (unsigned seed = 1; seed <= 160; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto rnd = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int L = rnd(0, 2) == 0 ? 3 : rnd(3, 22);
    const int R = std::min(77, L + rnd(34, 60));
    const int lines = rnd(1, 45);
    const auto doc = randomLines(rng, lines, R - L + 1);
    const int top = rnd(0, 2) == 0 ? std::max(1, lines - rnd(0, 30)) : 1;
    const bool insert = rnd(0, 1) == 1;

    EditCase e;
    UndoRun run{e.h, std::mt19937(seed * 31u)};
    const int length = rnd(1, 70);
    for (int i = 0; i < length; ++i) {
      // Runs of letters now and then, so that typed runs grow.
      if (rnd(0, 3) == 0) {
        for (int n = rnd(2, 6); n > 0; --n)
          run.keys.push_back(std::string(1, static_cast<char>('a' + rnd(0, 4))));
      } else {
        run.keys.push_back(table[static_cast<size_t>(rnd(0, static_cast<int>(table.size()) - 1))]);
      }
    }
    e.h.probeOnF9([&run] { run.look(); });
    e.run(doc, "<F9>", [&](Program& p) {
      p.leftMargin = L;
      p.rightMargin = R;
      p.topLine = top;
      p.insertMode = insert ? -1 : 0;
    });
    EXPECT_EQ(run.phase, 3) << "the run stopped early";
    EXPECT_EQ(run.failure, "");
    for (int n : e.errors) EXPECT_NE(n, 9);
    if (run.firstChange >= 0) ++withChanges;
    if (!run.failure.empty()) {
      std::string all;
      for (const auto& k : run.keys) all += k;
      ADD_FAILURE() << "keys " << all;
      break;
    }
  }
  EXPECT_GT(withChanges, 120);  // most runs changed the document
}

}  // namespace
}  // namespace qp::test
