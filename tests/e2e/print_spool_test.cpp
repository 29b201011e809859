// Printing with no printer named: the real program keeps the job in its
// spool folder and has quilpen-pdf, found beside it, render the PDF.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Folder.h"
#include "PtyTerminal.h"

namespace qp::e2e {
namespace {

namespace fs = std::filesystem;

struct SpoolHome : Folder {
  std::vector<fs::path> jobs(const std::string& ext) const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path / "quilpen" / "printer", ec))
      if (e.path().extension() == ext) out.push_back(e.path());
    return out;
  }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PrintSpool, TheJobIsKeptAndRenderedToPdfByTheRendererBesideTheProgram) {
  SpoolHome home;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", home.path.string(), {"XDG_DATA_HOME=" + home.path.string()}));
  ASSERT_TRUE(t.waitFor([&] {
    return t.row(2).find("MAIN MENU") != std::string::npos && t.bg(25, 80) == palette::Background;
  }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Name your file:"); }));
  t.send("P.TXT\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("LEFT margin"); }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("RIGHT margin, from"); }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }));
  t.send("Hello [there] reader");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("reader") != std::string::npos; }));
  t.send(kF5);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("PRINTER MENU") && t.shows("SELECT 1 TO 7"); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Number the pages"); }));
  t.send("n");
  ASSERT_TRUE(
      t.waitFor([&] { return t.shows("Printed to ~/quilpen/printer/job-") && t.shows(".pdf"); }, 8000))
      << t.row(25);

  auto prn = home.jobs(".prn"), pdf = home.jobs(".pdf");
  ASSERT_EQ(prn.size(), 1u);
  ASSERT_EQ(pdf.size(), 1u);
  EXPECT_NE(slurp(prn[0]).find("Hello \0334there\0335 reader"), std::string::npos);
  EXPECT_EQ(slurp(pdf[0]).substr(0, 5), "%PDF-");
  EXPECT_EQ(pdf[0].stem(), prn[0].stem());

  ASSERT_TRUE(t.waitFor([&] { return t.shows("Printing\u2500want another copy?"); }, 8000));
  t.send("n");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }, 6000));
  t.send("6");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("1) QUIT Quilpen."); }));
  t.send("1");
  int status = -1;
  EXPECT_TRUE(t.waitExit(status));
}

}  // namespace
}  // namespace qp::e2e

namespace qp::e2e {
namespace {

// A printer command that never reads: the real program gives it the 10 s
// after the job and no more, then the printer message, why, and the job kept.
TEST(PrintCommand, ACommandThatNeverEndsIsGivenTenSecondsThenTheJobIsKept) {
  SpoolHome home;
  PtyTerminal t;
  ASSERT_TRUE(t.start("xterm-256color", home.path.string(),
                      {"XDG_DATA_HOME=" + home.path.string(), "QUILPEN_PRINTER=|sleep 100"}));
  ASSERT_TRUE(t.waitFor([&] {
    return t.row(2).find("MAIN MENU") != std::string::npos && t.bg(25, 80) == palette::Background;
  }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Name your file:"); }));
  t.send("S.TXT\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("LEFT margin"); }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("RIGHT margin, from"); }));
  t.send("\r");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP"); }));
  t.send("Never read");
  ASSERT_TRUE(t.waitFor([&] { return t.row(2).find("Never read") != std::string::npos; }));
  t.send(kF5);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 TO 7"); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Number the pages"); }));
  auto t0 = std::chrono::steady_clock::now();
  t.send("n");
  ASSERT_TRUE(t.waitFor(
      [&] { return t.shows("Check the printer or the paper/envelope supply-then press any key."); }, 15000));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GT(waited, 9.5) << "it was given its 10 s";
  EXPECT_LT(waited, 12.0) << "and no more";
  t.send(" ");
  // The printer menu again at once; why and where, once the editor shows.
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 TO 7"); }, 3000)) << "the printer menu again";
  t.send("7");
  ASSERT_TRUE(
      t.waitFor([&] { return t.shows("Printer command failed: it had not ended 10 s after the job"); }, 6000))
      << t.row(25);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Job kept in ~/quilpen/printer/job-"); }, 6000)) << t.row(25);
  auto prn = home.jobs(".prn");
  ASSERT_EQ(prn.size(), 1u);
  EXPECT_NE(slurp(prn[0]).find("Never read"), std::string::npos);
}

}  // namespace
}  // namespace qp::e2e

namespace qp::e2e {
namespace {

// A printer that is a pipe (QUILPEN_PRINTER names a FIFO): with no reader,
// or with one that stops reading part-way, the program is given the 10 s a
// printer command gets and no more, then says so and keeps the job.
class PrintPipe : public ::testing::TestWithParam<bool> {};  // with a reader that stops reading

TEST_P(PrintPipe, NobodyReadingFailsAfterTenSecondsAndTheJobIsKept) {
  const bool reader = GetParam();
  SpoolHome home;
  const fs::path fifo = home.path / "lp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader takes nothing, and its pipe holds only one page of the job.
  int readEnd = -1;
  if (reader) {
    readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    ASSERT_GT(fcntl(readEnd, F_SETPIPE_SZ, 4096), 0);
  }
  {
    std::ofstream doc(home.path / "LONG.TXT", std::ios::binary);
    for (int i = 1; i <= 150; ++i) doc << "Line " << i << " of a document longer than the pipe holds\r\n";
  }
  PtyTerminal t;
  t.args = {"LONG.TXT"};
  ASSERT_TRUE(t.start("xterm-256color", home.path.string(),
                      {"XDG_DATA_HOME=" + home.path.string(), "QUILPEN_PRINTER=" + fifo.string()}));
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.shows("Line 1 of"); }));
  t.send(kF5);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 TO 7"); }));
  t.send("1");
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Number the pages"); }));
  auto t0 = std::chrono::steady_clock::now();
  t.send("n");
  ASSERT_TRUE(t.waitFor(
      [&] { return t.shows("Check the printer or the paper/envelope supply-then press any key."); }, 15000));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GT(waited, 9.5) << "it was given its 10 s";
  EXPECT_LT(waited, 12.0) << "and no more";
  t.send(" ");
  // The printer menu again at once; why and where, once the editor shows.
  ASSERT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 TO 7"); }, 3000)) << "the printer menu again";
  t.send("7");
  const std::string why = reader ? "it took nothing for 10 s" : "nothing was reading it for 10 s";
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Printer ~/lp failed: " + why); }, 6000)) << t.row(24) << "\n"
                                                                                       << t.row(25);
  ASSERT_TRUE(t.waitFor([&] { return t.shows("Job kept in ~/quilpen/printer/job-"); }, 6000)) << t.row(25);
  auto prn = home.jobs(".prn");
  ASSERT_EQ(prn.size(), 1u);
  const std::string kept = slurp(prn[0]);
  // All of it, not only what came before the printer failed.
  EXPECT_NE(kept.find("Line 1 of a document"), std::string::npos);
  EXPECT_NE(kept.find("Line 150 of a document"), std::string::npos);
  if (reader) {
    // What the pipe took is where the kept job begins.
    std::string took(8192, '\0');
    ssize_t n = read(readEnd, took.data(), took.size());
    ASSERT_GT(n, 0);
    took.resize(static_cast<size_t>(n));
    EXPECT_EQ(kept.substr(0, took.size()), took);
    EXPECT_GT(kept.size(), took.size());
    close(readEnd);
  }
  // And the program hears keys again: the document under its key legend,
  // and F7 from there.
  ASSERT_TRUE(t.waitFor([&] { return t.shows("F1 HELP") && t.shows("Line 1 of"); }, 6000)) << t.row(25);
  t.send(kF7);
  EXPECT_TRUE(t.waitFor([&] { return t.shows("SELECT 1 THROUGH 7"); }, 6000)) << t.row(25);
}

INSTANTIATE_TEST_SUITE_P(Readers, PrintPipe, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AReaderThatStops" : "NoReader"; });

}  // namespace
}  // namespace qp::e2e
