// Characters per second typed through the editor over the headless console:
// a 392-line document's worth of words, wrapping at the right margin, with a
// paragraph break now and then. Every character takes the whole key cycle,
// the typing, the word wrap it causes and the drawing.
//
// Two cases: the text typed at the end of the document (each wrap opens the
// last line), and typed at the top of a document that already fills the
// table below it (each wrap moves every line below down and redraws the
// text area).
//
//   build/bench/bench_typing [runs]     (default 5 runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/Cp437.h"
#include "console/HeadlessBackend.h"
#include "editor/Editor.h"
#include "shell/Shell.h"

using namespace qp;

namespace {

// Words until the text would fill `lines` lines of 75 characters.
std::vector<Key> text(int lines) {
  static const char* words[] = {"the",  "quick", "brown", "fox",     "jumps",  "over",
                                "lazy", "dog",   "and",   "runs",    "far",    "away",
                                "from", "home",  "while", "writing", "letters"};
  std::vector<Key> keys;
  unsigned long long state = 20261221;
  int col = 0, row = 1;
  while (row <= lines) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string w = words[(state >> 33) % (sizeof words / sizeof words[0])];
    if (col + 1 + static_cast<int>(w.size()) > 75) {
      ++row;
      col = 0;
    }
    if ((state >> 20) % 97 == 0) {  // a paragraph break
      keys.push_back(Key::ch(13));
      ++row;
      col = 0;
      continue;
    }
    for (char ch : w) keys.push_back(Key::ch(static_cast<uint8_t>(ch)));
    keys.push_back(Key::ch(' '));
    col += static_cast<int>(w.size()) + 1;
  }
  return keys;
}

struct Result {
  double seconds;
  size_t typed;
  int lineCount;
  size_t tones;
};

Result runOnce(const std::vector<Key>& keys, int linesBelow, size_t undoSteps) {
  HeadlessBackend backend;
  Disk disk{Disk::Drives{}};
  MemoryPrinter printer;
  Console con{backend, disk, printer};
  Program p{con};
  p.history.maxSteps = undoSteps;
  backend.typeKeys(keys);
  auto start = std::chrono::steady_clock::now();
  try {
    initialise(p);
    runProgram(p, [&] {
      for (int i = 1; i <= linesBelow; ++i)
        p.lines.set(i + 1, fromUtf8("Line " + std::to_string(i) + " below the typing"));
      p.lineCount = linesBelow + 1;
      p.fileName = U"BENCH.TXT";
      p.activity = ActEditSetup;
      editSetup(p);
    });
  } catch (ScriptEnd&) {
  }
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), keys.size() - backend.keysLeft(), p.lineCount,
          backend.tones.size()};
}

// Runs alternate between the undo history kept and not kept, so that the
// machine's other work falls on both alike; the ratio is of the medians.
void bench(const char* name, int textLines, int linesBelow, int runs) {
  const auto keys = text(textLines);
  std::vector<double> rates, ratesOff;
  Result last{};
  for (int r = 0; r < runs; ++r) {
    Result off = runOnce(keys, linesBelow, 0);
    ratesOff.push_back(static_cast<double>(off.typed) / off.seconds);
    last = runOnce(keys, linesBelow, History::DefaultSteps);
    rates.push_back(static_cast<double>(last.typed) / last.seconds);
  }
  std::sort(rates.begin(), rates.end());
  std::sort(ratesOff.begin(), ratesOff.end());
  const double median = rates[rates.size() / 2], medianOff = ratesOff[ratesOff.size() / 2];
  std::printf(
      "%-26s %6zu keys  -> %4d lines  median %9.0f chars/s  (best %9.0f, worst %9.0f)  limit tones %zu\n"
      "%-26s undo history off: median %9.0f chars/s; time per character on/off %.3f\n",
      name, last.typed, last.lineCount, median, rates.back(), rates.front(), last.tones, "", medianOff,
      medianOff / median);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  bench("typed at the end", 400, 0, runs);
  bench("typed above 300 lines", 88, 300, runs);
  return 0;
}
