// Keys per second through the editor over the headless console: a mix of
// cursor and paging keys on a 392-line document, every key taking the whole
// key cycle, the dispatch and the drawing it causes.
//
//   build/bench/bench_editor_keys [keys] [runs]     (default 10000 keys, 5 runs)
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

// Draws n keys with repetition from a pool of 21, where an entry's share is the number of times it
// is listed: the plain arrows fill 11 places, so they come up a little over half the time.
std::vector<Key> mixedKeys(int n) {
  // Weighted towards the arrows, as a user moves; the paging keys redraw the
  // whole text area and so cost the most.
  const Key pool[] = {
      Key::ext(scan::Down),    Key::ext(scan::Down),     Key::ext(scan::Down),      Key::ext(scan::Up),
      Key::ext(scan::Up),      Key::ext(scan::Up),       Key::ext(scan::Left),      Key::ext(scan::Left),
      Key::ext(scan::Right),   Key::ext(scan::Right),    Key::ext(scan::Right),     Key::ext(scan::Home),
      Key::ext(scan::End),     Key::ext(scan::PgDn),     Key::ext(scan::PgUp),      Key::ext(scan::CtrlHome),
      Key::ext(scan::CtrlEnd), Key::ext(scan::CtrlLeft), Key::ext(scan::CtrlRight), Key::ext(alt('a')),
      Key::ext(alt('z')),
  };
  const unsigned count = sizeof pool / sizeof pool[0];
  std::vector<Key> keys;
  // The fixed seed gives every run and every build the same key sequence, so rates can be
  // compared; a larger n only extends the same sequence.
  unsigned long long state = 20261221;
  for (int i = 0; i < n; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The multiplication wraps modulo 2^64, which leaves the low bits with short cycles; the shift
    // drops them and picks from the upper 31.
    keys.push_back(pool[(state >> 33) % count]);
  }
  return keys;
}

std::vector<std::string> document() {
  const std::string words = "the quick brown fox jumps over the lazy dog and runs far away from home";
  std::vector<std::string> lines;
  for (int i = 1; i <= MaxLines; ++i) {
    std::string line = "Line " + std::to_string(i) + " " + words.substr(0, static_cast<size_t>((i * 7) % 60));
    if (i % 9 == 0) line.clear();  // paragraph breaks
    lines.push_back(line);
  }
  return lines;
}

struct Result {
  double seconds;
  size_t taken;
  bool inEditor;
  int topLine, row, col;
  size_t tones;  // the line-limit message sounds two
};

// Plays all the keys into a fresh program, so no run inherits another's cursor or edits. The time
// covers start-up and filling the document as well as the keys.
Result runOnce(const std::vector<Key>& keys, const std::vector<std::string>& doc) {
  HeadlessBackend backend;
  Disk disk{Disk::Drives{}};
  MemoryPrinter printer;
  Console con{backend, disk, printer};
  Program p{con};
  backend.typeKeys(keys);
  auto start = std::chrono::steady_clock::now();
  try {
    initialise(p);
    runProgram(p, [&] {
      // The program counts lines from 1, the vector from 0.
      for (size_t i = 0; i < doc.size(); ++i) p.lines.set(static_cast<int>(i) + 1, fromUtf8(doc[i]));
      p.lineCount = static_cast<int>(doc.size());
      p.fileName = U"BENCH.TXT";
      p.activity = ActEditSetup;
      // Set-up comes after the lines and their count are in place, since it prepares the editor
      // for that document.
      editSetup(p);
    });
  } catch (ScriptEnd&) {
  }
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(),
          keys.size() - backend.keysLeft(),
          p.activity == ActEditor,
          p.topLine,
          con.cursorRow(),
          con.cursorColumn(),
          backend.tones.size()};
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const auto keys = mixedKeys(n);
  const auto doc = document();
  std::vector<double> rates;
  for (int r = 0; r < runs; ++r) {
    Result res = runOnce(keys, doc);
    // A run that stopped early or ended on another screen would give a rate for different work, so
    // no median is printed.
    if (res.taken != keys.size() || !res.inEditor) {
      std::fprintf(stderr, "run %d left the editor after %zu of %zu keys\n", r + 1, res.taken, keys.size());
      return 1;
    }
    rates.push_back(static_cast<double>(res.taken) / res.seconds);
    std::printf("run %d: %zu keys in %.3f ms: %.0f keys/s\n", r + 1, res.taken, res.seconds * 1000,
                rates.back());
  }
  // An extra run outside the rates; with the same keys and document it ends where the timed ones
  // did.
  Result last = runOnce(keys, doc);
  std::printf("ends on line %d (top line %d, row %d, column %d); line-limit messages: %zu\n",
              last.topLine + last.row - 2, last.topLine, last.row, last.col, last.tones / 2);
  std::sort(rates.begin(), rates.end());
  std::printf("editor keys: median %.0f keys/s over %d runs of %d keys on a %d-line document\n",
              rates[rates.size() / 2], runs, n, MaxLines);
  return 0;
}
