// Long random runs of typing, Enter, wrapping, Del joins and Backspace: the
// words of the text stay as they were, in order, apart from the character a
// Backspace erases; the line count and every slot index stay in range.
//
// The run drives itself: a probe on F9 checks the document, picks the next
// operation, puts the cursor where it acts and queues its keys followed by
// another F9.
#include <random>
#include <sstream>

#include "editor_fixture.h"

namespace qp::test {
namespace {

struct Driver {
  EditCase& e;
  std::mt19937 rng;
  int stepsLeft;
  std::vector<std::string> expected;
  std::string lastOp;
  std::string failure;
  int done = 0, maxCount = 0, messageLooks = 0;

  Driver(EditCase& ec, unsigned seed, int steps) : e(ec), rng(seed), stepsLeft(steps) {}

  Program& p() { return e.h.p; }
  int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  std::string word() {
    std::string w;
    for (int n = rnd(1, 9); n > 0; --n) w += static_cast<char>('a' + rnd(0, 25));
    return w;
  }
  std::vector<std::string> lineWords(int i) { return wordsOf({toUtf8(p().lines.at(i).str())}); }
  int wordsBefore(int c) {
    int n = 0;
    for (int i = 1; i < c; ++i) n += static_cast<int>(lineWords(i).size());
    return n;
  }
  std::vector<std::string> actual() { return wordsOf(e.h.document()); }

  void fail(const std::string& what) {
    std::ostringstream os;
    os << what << " after step " << done << " (" << lastOp << "), lineCount " << p().lineCount << ", topLine "
       << p().topLine;
    failure = os.str();
  }

  void check() {
    const int width = p().rightMargin - p().leftMargin + 1;
    if (p().lineCount < 0 || p().lineCount > MaxLines) return fail("line count out of range");
    if (p().topLine < 1) return fail("topLine below 1");
    for (int n : e.errors)
      if (n == 9 || n == 5) return fail("error " + std::to_string(n) + " raised");
    for (int i = p().lineCount + 1; i <= LineSlots; ++i)
      if (rtrimLength(p().lines.at(i)) != 0)
        return fail("text beyond the last line, slot " + std::to_string(i));
    for (int i = 1; i <= p().lineCount; ++i)
      if (rtrimLength(p().lines.at(i)) > width)
        return fail("line " + std::to_string(i) + " wider than the margins");
    if (actual() != expected) return fail("words changed");
  }

  // Keys to type at (row, col), then the next look.
  void queue(int row, int col, const std::string& keys) {
    e.h.p.con.locate(row, col, true);
    e.h.type("<#1>" + keys + "<#2><F9>");
  }

  void probe() {
    // A look that came while an operation waits on a message: look again
    // once the message has gone.
    if (e.h.con.viewTop() != EditTop || e.h.con.viewBottom() != EditBottom) {
      // The line-limit message comes back on every key cycle while the
      // cursor stands beyond the right margin at 392 lines (Enter may leave
      // it there); after a few looks, move the cursor as a user would. A
      // message that still does not go is a fault.
      ++messageLooks;
      if (messageLooks > 40) return fail("a message that does not go");
      e.h.type(messageLooks == 4 ? "<Home><F9>" : "<#2><F9>");
      return;
    }
    messageLooks = 0;
    if (!failure.empty()) return;
    if (done > 0) check();
    else expected = actual();
    if (!failure.empty() || stepsLeft-- <= 0) return;
    ++done;
    maxCount = std::max(maxCount, p().lineCount);
    next();
  }

  void next() {
    Program& pr = p();
    const int L = pr.leftMargin, R = pr.rightMargin;
    const int lastRow = std::clamp(pr.lineCount - pr.topLine + 2, EditTop, EditBottom);
    const int row = rnd(EditTop, lastRow);
    const int c = row + pr.topLine - 2;
    const std::string text = c <= LineSlots ? toUtf8(pr.lines.at(c).str()) : std::string();
    const int len = rtrimLength(fromUtf8(text));
    const int end = L + len;
    const auto words = lineWords(c);
    const int roll = rnd(0, 99);
    const bool nearLimit = pr.lineCount >= MaxLines - 1;

    if (roll < 35 && !nearLimit && end <= R + 1) {  // a word typed at the end of the text
      std::string w = word();
      lastOp = "type " + w + " at the end of line " + std::to_string(c);
      int at = words.empty() ? wordsBefore(c) : wordsBefore(c) + static_cast<int>(words.size());
      expected = actual();
      expected.insert(expected.begin() + at, w);
      queue(row, end, (len ? " " : "") + w);
    } else if (roll < 50 && !nearLimit && !words.empty()) {  // a word inserted before a word
      const int k = rnd(0, static_cast<int>(words.size()) - 1);
      int pos = 0, seen = -1;
      for (int i = 0; i < len; ++i)
        if (text[static_cast<size_t>(i)] != ' ' && (i == 0 || text[static_cast<size_t>(i - 1)] == ' ') &&
            ++seen == k)
          pos = i;
      std::string w = word();
      lastOp = "insert " + w + " before word " + std::to_string(k) + " of line " + std::to_string(c);
      expected = actual();
      expected.insert(expected.begin() + wordsBefore(c) + k, w);
      queue(row, L + pos, (pr.insertMode ? "" : "<Ins>") + w + " ");
    } else if (roll < 65) {  // Enter between words
      int col = L;
      const int choice = rnd(0, 2);
      if (choice == 1) col = end;
      if (choice == 2 && len > 0) {
        const int i = rnd(0, len - 1);
        if (text[static_cast<size_t>(i)] == ' ' || i == 0 || text[static_cast<size_t>(i - 1)] == ' ')
          col = L + i;
      }
      lastOp = "Enter at column " + std::to_string(col) + " of line " + std::to_string(c);
      expected = actual();
      queue(row, std::min(col, R + 1), "<Enter>");
    } else if (roll < 80) {  // Del at the end of the text: a join
      lastOp = "Del at the end of line " + std::to_string(c);
      expected = actual();
      queue(row, std::min(end, R + 1), "<Del>");
    } else if (roll < 95) {  // Backspace at the end of the text, or on an empty line
      expected = actual();
      if (len > 0) {
        lastOp = "Backspace at the end of line " + std::to_string(c);
        const int at = wordsBefore(c) + static_cast<int>(words.size()) - 1;
        auto& w = expected[static_cast<size_t>(at)];
        w.pop_back();
        if (w.empty()) expected.erase(expected.begin() + at);
        queue(row, end, "<BS>");
      } else {
        lastOp = "Backspace on empty line " + std::to_string(c);
        queue(row, L + 1, "<BS>");
      }
    } else {  // the view moves
      static const char* keys[] = {"<PgDn>", "<PgUp>", "<C-Home>", "<C-End>"};
      lastOp = keys[rnd(0, 3)];
      expected = actual();
      queue(row, L, lastOp);
    }
  }
};

std::vector<std::string> randomDocument(std::mt19937& rng, int lines, int width) {
  std::vector<std::string> out;
  for (int i = 0; i < lines; ++i) {
    std::string l;
    int target = std::uniform_int_distribution<int>(0, width)(rng);
    while (static_cast<int>(l.size()) < target) {
      std::string w;
      for (int n = std::uniform_int_distribution<int>(1, 8)(rng); n > 0; --n)
        w += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(rng));
      if (static_cast<int>(l.size() + w.size()) + (l.empty() ? 0 : 1) > width) break;
      l += (l.empty() ? "" : " ") + w;
    }
    out.push_back(l);
  }
  return out;
}

struct RunPlan {
  unsigned seed;
  int L, R, startLines, topLine, steps;
};

TEST(EditProperty, RandomEditingKeepsTheWordsInOrder) {
  const RunPlan runs[] = {
      {1, 3, 77, 12, 1, 700}, {2, 11, 70, 6, 1, 700},    {3, 22, 56, 30, 1, 700},
      {4, 3, 77, 1, 1, 700},  {5, 3, 77, 385, 370, 700}, {6, 11, 70, 390, 375, 500},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE("seed " + std::to_string(r.seed));
    std::mt19937 docRng(r.seed * 7919u);
    auto doc = randomDocument(docRng, r.startLines, r.R - r.L + 1);
    EditCase e;
    Driver d(e, r.seed, r.steps);
    e.h.probeOnF9([&] { d.probe(); });
    e.run(doc, "<F9>", [&](Program& p) {
      p.leftMargin = r.L;
      p.rightMargin = r.R;
      p.topLine = r.topLine;
    });
    EXPECT_EQ(d.failure, "");
    EXPECT_EQ(d.done, r.steps) << d.lastOp << " count " << e.p().lineCount << " row " << e.p().cursorRow
                               << " col " << e.p().cursorCol << " screen25 " << e.h.rowText(25);
    if (r.startLines > 380) {
      EXPECT_GE(d.maxCount, MaxLines - 1);
    }
  }
}

}  // namespace
}  // namespace qp::test
