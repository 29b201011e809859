// Undo and redo over random editing: random keys from the whole editing key
// table on random documents, a look at the state between every two keys;
// then Ctrl+Z until nothing is left gives back the document, the margins,
// every cached value and the cursor as they stood before the first change,
// and Ctrl+Y until nothing is left gives back the document after the keys.
#include <algorithm>
#include <random>
#include <sstream>

#include "editor_fixture.h"
#include "undo_harness.h"

namespace qp::test {
namespace {

// Slots 1..LineSlots and the margins: the text as the user sees it.
bool sameText(const DocumentState& a, const DocumentState& b) {
  return std::equal(a.texts.begin() + 1, a.texts.end(), b.texts.begin() + 1, b.texts.end()) && a.L == b.L &&
         a.R == b.R;
}

// The document: lines 1..lineCount without the empty lines the cursor
// draws after it when it stands below the text.
std::vector<std::u32string> document(const DocumentState& s) {
  int n = s.lineCount;
  while (n > 0 && s.texts[static_cast<size_t>(n)].empty()) --n;
  return {s.texts.begin() + 1, s.texts.begin() + 1 + n};
}

// What differs in slots 1..LineSlots, the line count, the margins, the
// longest line and the cursor (its document line and column), for the
// failure message; empty when nothing does.
std::string against(const DocumentState& s, const DocumentState& o) {
  std::ostringstream os;
  for (size_t i = 1; i < s.texts.size(); ++i) {
    if (s.texts[i] != o.texts[i])
      os << "slot " << i << " '" << toUtf8(s.texts[i]) << "' / '" << toUtf8(o.texts[i]) << "'; ";
    if (s.lengths[i] != o.lengths[i])
      os << "lineLength " << i << " " << s.lengths[i] << "/" << o.lengths[i] << "; ";
    if (s.ends[i] != o.ends[i]) os << "lineEnd " << i << " " << s.ends[i] << "/" << o.ends[i] << "; ";
  }
  if (s.lineCount != o.lineCount) os << "lineCount " << s.lineCount << "/" << o.lineCount << "; ";
  if (s.L != o.L || s.R != o.R) os << "margins " << s.L << "," << s.R << "/" << o.L << "," << o.R << "; ";
  if (s.longestLine != o.longestLine) os << "longestLine " << s.longestLine << "/" << o.longestLine << "; ";
  if (s.cursorLine() != o.cursorLine() || s.cursor.second != o.cursor.second)
    os << "cursor " << s.cursorLine() << "," << s.cursor.second << "/" << o.cursorLine() << ","
       << o.cursor.second;
  return os.str();
}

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
  explicit UndoRun(Harness& harness) : h(harness) {}
  Harness& h;
  std::vector<std::string> keys;  // the prefix, one key (or key and answer) each
  size_t next = 0;
  std::vector<DocumentState> before;  // the state before each key of the prefix
  DocumentState afterPrefix;
  int phase = 0;  // 0 the prefix, 1 undone, 2 redone
  std::string failure;
  int firstChange = -1;

  void look() {
    if (phase == 0) {
      DocumentState s = DocumentState::of(h);
      if (!before.empty() && firstChange < 0) {
        const DocumentState& b = before.back();
        if (!sameText(s, b) || document(s) != document(b)) firstChange = static_cast<int>(before.size()) - 1;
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
      const DocumentState s = DocumentState::of(h);
      const DocumentState& start = before[static_cast<size_t>(firstChange < 0 ? 0 : firstChange)];
      if (firstChange >= 0) {
        const std::string diff = against(s, start);
        if (!diff.empty()) failure = "undo: " + diff;
      } else if (!sameText(s, start)) {
        failure = "undo without a change moved text";
      }
      phase = 2;
      h.type(times(Redo, static_cast<int>(keys.size()) + 2) + "<F9>");
      return;
    }
    if (phase == 2) {
      const DocumentState s = DocumentState::of(h);
      if (!sameText(s, afterPrefix) || document(s) != document(afterPrefix))
        failure = "redo: " + against(s, afterPrefix);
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
    UndoRun run{e.h};
    const int length = rnd(1, 70);
    run.keys = randomKeys(rng, table, length, true);  // runs of letters now and then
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
