// GET A FILE on a small file and on a 1 GB one: both hold more than 392
// lines, the loader keeps the first 392 and never reads the rest, so the two
// loads should take about as long. Each run goes through the whole flow over
// the headless console: the prompt, the reading, the margins, the edit
// set-up and the editor's first key cycle.
//
//   build/bench/bench_load [runs] [--dense] [folder]   (default 20 runs, sparse, /tmp)
//
// The big file is made sparse after its text by default (instant, no disk
// space); --dense writes real text lines all the way to 1 GB. Both files are
// deleted at the end.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string textLine(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Line %04d of the letter.", i % 10000);  // 24 bytes + CR LF
  return buf;
}

void writeSmall(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 1; i <= 394; ++i) out << textLine(i) << "\r\n";  // about 10 KB
}

void writeBig(const fs::path& path, bool dense) {
  const unsigned long long size = 1ull << 30;
  {
    std::ofstream out(path, std::ios::binary);
    std::string block;
    for (int i = 1; block.size() < (1u << 20); ++i) block += textLine(i) + "\r\n";
    if (!dense) {
      out << block;  // 1 MB of lines, then a hole to the end
    } else {
      for (unsigned long long n = 0; n + block.size() <= size; n += block.size()) out << block;
    }
  }
  fs::resize_file(path, size);
}

// Bytes this process has read through system calls so far.
long long bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

struct Run {
  double ms;
  long long read;
  int lineCount;
};

Run loadOnce(const fs::path& folder, const std::string& name) {
  HeadlessBackend backend;
  Disk::Drives drives;
  drives.folder[2] = folder;
  drives.current = folder;
  Disk disk(drives);
  MemoryPrinter printer;
  Console con(backend, disk, printer);
  Program p(con);
  initialise(p);
  backend.type(name + "<Enter>");
  long long before = bytesRead();
  auto t0 = std::chrono::steady_clock::now();
  try {
    runProgram(p, [&p] { loadFile(p); });
  } catch (ScriptEnd&) {
    // the editor waits for its first key: the load is done
  }
  auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), bytesRead() - before, p.lineCount};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  bool dense = false;
  fs::path base = "/tmp";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dense") == 0) dense = true;
    else if (std::isdigit(static_cast<unsigned char>(argv[i][0]))) runs = std::max(1, std::atoi(argv[i]));
    else base = argv[i];
  }
  std::string tmpl = (base / "quilpen-bench-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = buf.data();
  writeSmall(folder / "SMALL.TXT");
  writeBig(folder / "BIG.TXT", dense);

  std::vector<double> small, big;
  long long smallRead = 0, bigRead = 0;
  int smallLines = 0, bigLines = 0;
  loadOnce(folder, "SMALL.TXT");  // warm the caches and the code alike
  loadOnce(folder, "BIG.TXT");
  for (int i = 0; i < runs; ++i) {  // interleaved, so drift hits both
    Run s = loadOnce(folder, "SMALL.TXT");
    Run b = loadOnce(folder, "BIG.TXT");
    small.push_back(s.ms);
    big.push_back(b.ms);
    smallRead = s.read;
    bigRead = b.read;
    smallLines = s.lineCount;
    bigLines = b.lineCount;
  }
  const double ms = median(small), mb = median(big);
  std::printf("file                      size        lines kept   bytes read   median ms (%d runs)\n", runs);
  std::printf("SMALL.TXT  %14llu   %10d   %10lld   %8.3f\n",
              static_cast<unsigned long long>(fs::file_size(folder / "SMALL.TXT")), smallLines, smallRead,
              ms);
  std::printf("BIG.TXT    %14llu   %10d   %10lld   %8.3f   (%s)\n",
              static_cast<unsigned long long>(fs::file_size(folder / "BIG.TXT")), bigLines, bigRead, mb,
              dense ? "dense" : "sparse after 1 MB of text");
  std::printf("ratio big/small: %.2f (goal <= 1.5)\n", mb / ms);

  std::error_code ec;
  fs::remove_all(folder, ec);
  return mb / ms <= 1.5 ? 0 : 2;
}
