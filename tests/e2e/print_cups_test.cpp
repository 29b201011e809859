// Printing to CUPS for real: a scheduler of our own (its own configuration
// and socket, CUPS_SERVER pointing at it, a queue whose device copies each
// job into a folder), the real program in a pty printing to cups:NAME; then
// the same with the scheduler stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  int st = pclose(f);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string Script = std::string(QUILPEN_SOURCE_DIR) + "/tests/e2e/private-cupsd.sh";

struct Scheduler {
  Folder dir;
  std::string socket, why;
  bool up = false;
  int status = -1;  // 3: no cupsd here, or it would not start
  Scheduler() {
    std::string out = run("sh '" + Script + "' start '" + dir.path.string() + "' Quilpen 2>&1", &status);
    up = status == 0;
    if (up) socket = out.substr(0, out.find('\n'));
    else why = out;
  }
  void stop() { run("sh '" + Script + "' stop '" + dir.path.string() + "'"); }
  ~Scheduler() { stop(); }
  fs::path jobs() const { return dir.path / "jobs"; }
};

// The first job the queue's device has written, waited for.
fs::path arrived(const fs::path& jobs, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(jobs, ec))
      if (e.path().extension() == ".pdf") return e.path();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return {};
}

TEST(PrintCups, AJobArrivesAsAPdfWithItsTitleThenAStoppedSchedulerIsAPrinterError) {
  Scheduler cups;
  if (cups.status == 3) GTEST_SKIP() << "cupsd cannot be started here: " << cups.why;
  ASSERT_TRUE(cups.up) << "the scheduler started but its queue could not be set up: " << cups.why;
  Folder home;
  PtyTerminal t;
  ASSERT_TRUE(t.start(
      "xterm-256color", home.path.string(),
      {"XDG_DATA_HOME=" + home.path.string(), "QUILPEN_PRINTER=cups:Quilpen", "CUPS_SERVER=" + cups.socket}));
  ASSERT_TRUE(t.waitFor([&] {
    return t.row(2).find("MAIN MENU") != std::string::npos && t.bg(25, 80) == palette::Background;
  }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Name your file:"); }));
  t.send("LETTER.TXT\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("LEFT margin"); }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("RIGHT margin, from"); }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }));
  // Two pages: 57 lines.
  for (int i = 1; i <= 57; ++i) t.send("line " + std::to_string(i) + "\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("line 57"); }, 10000));
  t.send(kF5);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("PRINTER MENU") && t.shows("SELECT 1 TO 7"); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Number the pages"); }));
  t.send("y");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Sent to Quilpen, job "); }, 10000)) << t.row(25);

  fs::path job = arrived(cups.jobs(), 10000);
  ASSERT_FALSE(job.empty()) << "no job reached the queue's device";
  EXPECT_EQ(slurp(fs::path(job).replace_extension(".title")), "LETTER.TXT");
  std::string info = run("pdfinfo '" + job.string() + "'");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           LETTER.TXT\n"), std::string::npos) << info;
  // CUPS has it: nothing is left in the spool folder.
  EXPECT_TRUE(fs::is_empty(home.path / "quilpen" / "printer"));

  // The scheduler stops; another copy is asked for.
  cups.stop();
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Printing\u2500want another copy?"); }, 8000));
  t.send("y");
  ASSERT_TRUE(t.waitFor(
      [&] { return t.shows("Check the printer or the paper/envelope supply-then press any key."); }, 10000))
      << t.row(25);
  t.send(" ");
  // The printer menu again at once; why and where, once the editor shows.
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 TO 7"); }, 3000)) << "the printer menu again";
  t.send("7");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("no scheduler at") && t.shows("Host is down"); }, 8000))
      << t.row(25);
  EXPECT_TRUE(t.shows("line 57")) << "over the editor's document";
  ASSERT_TRUE(
      t.waitFor([&] { return t.shows("Job kept in ~/quilpen/printer/job-") && t.shows(".pdf"); }, 8000))
      << t.row(25);
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(home.path / "quilpen" / "printer")) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 2u) << "the raw job and its PDF";
  for (const auto& k : kept) EXPECT_TRUE(k.extension() == ".prn" || k.extension() == ".pdf") << k;
}

}  // namespace
}  // namespace qp::e2e
