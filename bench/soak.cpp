// The soak: a million random keys through the whole program over the
// headless console (every screen reachable, the user quits now and then and
// starts again), the document's invariants checked at every key. Reports
// the peak resident memory at 10 k keys and at the end, and the memory in
// use along the way, which must stay flat.
//
//   build/bench/bench_soak [keys] [seed]      (default 1000000 keys, seed 1)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "tests/fuzz/Soak.h"

using namespace qp;
using namespace qp::fuzz;

namespace {

long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

long currentKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  std::vector<long> marks;
  for (long m : {1000L, 10000L, 100000L, 250000L, 500000L, 750000L})
    if (m < total) marks.push_back(m);
  marks.push_back(total);

  long peakAt10k = -1;
  auto start = std::chrono::steady_clock::now();
  SoakReport rep = soak(total, seed, marks, [&](long keys) {
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%8ld keys: peak RSS %6ld kB, in use %6ld kB, %.1f s\n", keys, peakKb(), currentKb(), s);
    std::fflush(stdout);
    if (keys == 10000) peakAt10k = peakKb();
  });
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("\n%ld keys in %.1f s (%.0f keys/s), %.1f virtual hours; the user quit %ld times\n", rep.keys,
              seconds, rep.keys / seconds, rep.virtualMs / 3.6e6, rep.ends);
  std::printf("polls by screen:");
  for (auto [act, n] : rep.screens) std::printf("  %s %ld", screenName(act), n);
  std::printf("\nfailures raised:");
  for (auto [num, n] : rep.errors) std::printf("  %d x%ld", num, n);
  std::printf("\nprinter: %d jobs, %zu bytes; tones: %zu; shells: %zu\n", rep.printJobs, rep.printerBytes,
              rep.tones, rep.shells);
  std::printf("peak RSS: %ld kB at 10 k keys, %ld kB at %ld keys\n", peakAt10k, peakKb(), rep.keys);
  if (rep.keys < total) std::printf("the run stopped after %ld of %ld keys\n", rep.keys, total);
  for (const auto& f : rep.faults) std::printf("FAULT: %s\n", f.c_str());
  return rep.faults.empty() && rep.keys == total ? 0 : 1;
}
