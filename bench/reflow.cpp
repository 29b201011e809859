// Del at the end of a short line above a very long one (a loaded file with
// one line of N bytes of words): the reflow carries the long line down
// through the lines below until the line limit, 392. Its time and memory
// should grow with N and no faster, and its peak memory stay a small
// multiple of the line.
//
//   build/bench/bench_reflow [MB ...]   (default 5 10)
//
// For each size: the file is loaded with GET A FILE over the headless
// console, then End, Del; the Del is timed and its peak resident memory
// read (VmHWM, reset to the resident size just before): the whole
// program's, the loaded document included. The baseline in the same run is
// one copy of the line as the program holds it. Goals: the time of the
// largest over the smallest no more than 1.25 times the ratio of their
// sizes, and the peak under 10 times the line's size.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/HeadlessBackend.h"
#include "files/Files.h"
#include "shell/Shell.h"

using namespace qp;
namespace fs = std::filesystem;

namespace {

// One of the /proc/self/status figures, in kB.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string name;
  long value = -1;
  while (in >> name) {
    if (name == key) {
      in >> value;
      return value;
    }
    in.ignore(1 << 16, '\n');
  }
  return -1;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void writeDocument(const fs::path& path, size_t bytes) {
  static const char* const words[] = {"quick", "brown", "fox", "jumps",   "over", "the",  "lazy", "dog",
                                      "and",   "keeps", "on",  "running", "far",  "away", "from", "home"};
  std::string line;
  line.reserve(bytes + 16);
  for (size_t i = 0; line.size() < bytes; ++i) {
    line += words[(i * 7 + i / 16) % 16];
    line += ' ';
  }
  line.resize(bytes);
  std::ofstream out(path, std::ios::binary);
  out << "Dear Ann,\r\n" << line << "\r\n";
}

struct Result {
  double ms = 0, copyMs = 0;
  long residentKb = 0, peakKb = 0;
  int lineCount = 0, lineLength392 = 0;
};

Result run(const fs::path& folder, size_t bytes) {
  writeDocument(folder / "LONG.TXT", bytes);
  HeadlessBackend backend;
  Disk::Drives drives;
  drives.folder[2] = folder;
  drives.current = folder;
  Disk disk(drives);
  MemoryPrinter printer;
  Console con(backend, disk, printer);
  Program p(con);
  initialise(p);
  Result r;
  std::chrono::steady_clock::time_point t0;
  con.keyTrap(9, [&] {
    r.residentKb = statusKb("VmRSS:");
    resetPeak();
    t0 = std::chrono::steady_clock::now();
  });
  con.keyTrap(10, [&] {
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.peakKb = statusKb("VmHWM:");
  });
  backend.type("LONG.TXT<Enter><End><F9><Del><F10>");
  try {
    runProgram(p, [&p] { loadFile(p); });
  } catch (ScriptEnd&) {
  }
  r.lineCount = p.lineCount;
  r.lineLength392 = p.lineLength[MaxLines];
  // The baseline: one copy of a line that long, as the program holds text.
  auto c0 = std::chrono::steady_clock::now();
  {
    Line line;
    line.append(bytes, 'x');
    const Line copy = line;
    if (copy.size() != bytes) std::abort();
  }
  r.copyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c0).count();
  fs::remove(folder / "LONG.TXT");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<size_t>(std::atof(argv[i]) * 1e6));
  if (sizes.empty()) sizes = {5000000, 10000000};
  std::sort(sizes.begin(), sizes.end());

  std::string tmpl = (fs::temp_directory_path() / "quilpen-bench-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = buf.data();
  // The long line's words are ASCII: a line holds them a byte a character.
  const size_t charSize = 1;

  std::printf(
      "line (bytes)   Del ms   copy ms   Del/copy   resident before (MB)   peak (MB)   added (MB)   "
      "peak/line   lines\n");
  std::vector<Result> results;
  for (size_t bytes : sizes) {
    Result r = run(folder, bytes);
    results.push_back(r);
    const double peak = static_cast<double>(r.peakKb) * 1024.0;
    std::printf("%12zu %8.1f %9.2f %10.1f %22.1f %11.1f %12.1f %11.2f   %d (line 392 keeps %d)\n", bytes,
                r.ms, r.copyMs, r.ms / std::max(r.copyMs, 0.001), r.residentKb / 1024.0, r.peakKb / 1024.0,
                (r.peakKb - r.residentKb) / 1024.0, peak / static_cast<double>(bytes), r.lineCount,
                r.lineLength392);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);

  bool ok = true;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (static_cast<double>(results[i].peakKb) * 1024.0 >= 10.0 * static_cast<double>(sizes[i])) ok = false;
  }
  if (sizes.size() >= 2) {
    const double timeRatio = results.back().ms / std::max(results.front().ms, 0.001);
    const double sizeRatio = static_cast<double>(sizes.back()) / static_cast<double>(sizes.front());
    std::printf("time ratio %.2f for a size ratio %.2f (goal <= %.2f); text held as %zu-byte characters\n",
                timeRatio, sizeRatio, 1.25 * sizeRatio, charSize);
    if (timeRatio > 1.25 * sizeRatio) ok = false;
  }
  std::printf("%s\n", ok ? "goals met" : "goals NOT met");
  return ok ? 0 : 2;
}
