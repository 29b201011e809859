// Del at the end of a short line above a very long one (a loaded file with
// one line of N bytes of words): the reflow carries the long line down
// through the lines below until the line limit, 392; then Ctrl+Z takes it
// back. Their time and memory should grow with N and no faster, and the
// peak memory stay a small multiple of the line.
//
//   build/bench/bench_reflow [MB ...]   (default 1 2 4 8 10)
//
// Each size runs in a process of its own (so that no size inherits the
// memory another left): the file is loaded with GET A FILE over the
// headless console, then End, Del, Ctrl+Z; the Del and the Ctrl+Z are
// each timed, and the peak resident memory over both read (VmHWM, reset to
// the resident size just before the Del): the whole program's, the loaded
// document included. The baseline in the same run is one copy of the line
// as the program holds it. Goals, for the sizes of 4 MB and more (below
// that the program's own 3 MB or so outweighs the line): the peak at most
// 6 times the line, and the time of the largest over the smallest, for the
// Del and for the Ctrl+Z, no more than 1.25 times the ratio of their sizes.
#include <sys/wait.h>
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
#include "console/Posix.h"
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
  double ms = 0, undoMs = 0, copyMs = 0;
  long residentKb = 0, peakKb = 0, delPeakKb = 0, undoPeakKb = 0;
  int lineCount = 0, lineLength392 = 0;
  bool undone = false;  // the Ctrl+Z gave the document back as loaded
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
  std::chrono::steady_clock::time_point t0, t1;
  int marks = 0;
  auto since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  };
  // F9 before the Del, after it and after the Ctrl+Z.
  con.keyTrap(9, [&] {
    if (marks == 0) {
      r.residentKb = statusKb("VmRSS:");
      resetPeak();
      t0 = std::chrono::steady_clock::now();
    } else if (marks == 1) {
      r.ms = since(t0);
      r.lineCount = p.lineCount;
      r.lineLength392 = p.lineLength.at(MaxLines);
      r.delPeakKb = statusKb("VmHWM:");
      resetPeak();
      t1 = std::chrono::steady_clock::now();
    } else {
      r.undoMs = since(t1);
      r.undoPeakKb = statusKb("VmHWM:");
      r.peakKb = std::max(r.delPeakKb, r.undoPeakKb);
      r.undone = p.lineCount == 2 && p.lines.at(2).size() == bytes;
    }
    ++marks;
  });
  backend.type("LONG.TXT<Enter><End><F9><Del><F9><#26><F9>");
  try {
    runProgram(p, [&p] { loadFile(p); });
  } catch (ScriptEnd&) {
  }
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
  if (sizes.empty()) sizes = {1000000, 2000000, 4000000, 8000000, 10000000};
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
      "line (bytes)   Del ms   undo ms   copy ms   resident before (MB)   peak (MB)   added (MB)   "
      "peak/line (Del, Ctrl+Z)   lines\n");
  std::vector<Result> results;
  for (size_t bytes : sizes) {
    // In a process of its own, the figures sent back through a pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      close(pipeFds[0]);
      posix::giveLargeBlocksBack();  // as main() does
      const Result one = run(folder, bytes);
      const bool sent = write(pipeFds[1], &one, sizeof one) == static_cast<ssize_t>(sizeof one);
      _exit(sent ? 0 : 1);
    }
    close(pipeFds[1]);
    Result r;
    const bool got = child > 0 && read(pipeFds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    close(pipeFds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (!got) {
      std::fprintf(stderr, "bench_reflow: the run of %zu bytes gave no figures\n", bytes);
      return 1;
    }
    results.push_back(r);
    const double peak = static_cast<double>(r.peakKb) * 1024.0;
    const double lineKb = static_cast<double>(bytes) / 1024.0;
    std::printf(
        "%12zu %8.1f %9.1f %9.2f %22.1f %11.1f %12.1f %11.2f (%.2f, %.2f)   %d (line 392 keeps %d)%s\n",
        bytes, r.ms, r.undoMs, r.copyMs, r.residentKb / 1024.0, r.peakKb / 1024.0,
        (r.peakKb - r.residentKb) / 1024.0, peak / static_cast<double>(bytes),
        static_cast<double>(r.delPeakKb) / lineKb, static_cast<double>(r.undoPeakKb) / lineKb, r.lineCount,
        r.lineLength392, r.undone ? "" : "  THE UNDO DID NOT GIVE THE LINE BACK");
  }
  std::error_code ec;
  fs::remove_all(folder, ec);

  bool ok = true;
  std::vector<size_t> judged;  // the sizes the goals hold for
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (!results[i].undone) ok = false;
    if (sizes[i] >= 4000000) judged.push_back(i);
  }
  for (size_t i : judged)
    if (static_cast<double>(results[i].peakKb) * 1024.0 > 6.0 * static_cast<double>(sizes[i])) ok = false;
  if (judged.size() >= 2) {
    const size_t lo = judged.front(), hi = judged.back();
    const double sizeRatio = static_cast<double>(sizes[hi]) / static_cast<double>(sizes[lo]);
    const double delRatio = results[hi].ms / std::max(results[lo].ms, 0.001);
    const double undoRatio = results[hi].undoMs / std::max(results[lo].undoMs, 0.001);
    std::printf(
        "from %.0f to %.0f MB (a size ratio %.2f; goal <= %.2f): Del time ratio %.2f, Ctrl+Z %.2f; "
        "text held as %zu-byte characters\n",
        static_cast<double>(sizes[lo]) / 1e6, static_cast<double>(sizes[hi]) / 1e6, sizeRatio,
        1.25 * sizeRatio, delRatio, undoRatio, charSize);
    if (delRatio > 1.25 * sizeRatio || undoRatio > 1.25 * sizeRatio) ok = false;
  }
  std::printf("%s\n", ok ? "goals met" : "goals NOT met");
  return ok ? 0 : 2;
}
