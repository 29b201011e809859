// quilpen-pdf as its users run it: the sheet it draws on, standard input
// and output, and what it says (and exits with) when it cannot do the job.
#ifdef QUILPEN_PDF_BINARY

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>

#include "Harness.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs a shell command line with `input` on its standard input.
Ran sh(const std::string& command, const std::string& input, const fs::path& dir) {
  fs::path in = dir / "stdin", out = dir / "stdout", err = dir / "stderr";
  std::ofstream(in, std::ios::binary) << input;
  Ran r;
  int st = std::system(("cd '" + dir.string() + "' && { " + command + "; } <'" + in.string() + "' >'" +
                        out.string() + "' 2>'" + err.string() + "'")
                           .c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream o(out, std::ios::binary), e(err, std::ios::binary);
  r.out.assign(std::istreambuf_iterator<char>(o), {});
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  return r;
}

// (A sanitizer build would add its report of suppressed leaks to standard error.)
const std::string Pdf = std::string("LSAN_OPTIONS=print_suppressions=0 '") + QUILPEN_PDF_BINARY + "'";
const std::string Job =
    "\x1b@\x1b"
    "2\x1b"
    "CBHello\r\n\f";

TEST(QuilpenPdf, SheetsFollowTheSystemsPaperAndEnvelopesGoLandscape) {
  TempDir tmp;
  std::ofstream(tmp.path / "papersize") << "letter\n";
  struct Case {
    std::string env, args, size;
  };
  for (const Case& c : std::vector<Case>{
           {"PAPERSIZE=a4", "", "595.276 x 841.89 pts (A4)"},
           {"PAPERSIZE=letter", "", "612 x 792 pts (letter)"},
           {"PAPERSIZE=a4", "--paper letter", "612 x 792 pts (letter)"},
           // With no PAPERSIZE, libpaper reads the paper file.
           {"PAPERCONF='" + (tmp.path / "papersize").string() + "'", "", "612 x 792 pts (letter)"},
           {"PAPERSIZE=a4", "--envelope", "623.622 x 311.811 pts"},  // DL, 220 x 110 mm
           {"PAPERSIZE=letter", "--envelope", "684 x 297 pts"},      // No. 10, 9.5 x 4.125 in
       }) {
    Ran r = sh("env -u PAPERSIZE " + c.env + " " + Pdf + " " + c.args + " - job.pdf", Job, tmp.path);
    ASSERT_EQ(r.status, 0) << c.env << " " << c.args << ": " << r.err;
    Ran info = sh("pdfinfo job.pdf", "", tmp.path);
    EXPECT_NE(info.out.find("Page size:       " + c.size + "\n"), std::string::npos)
        << c.env << " " << c.args << "\n"
        << info.out;
  }
}

TEST(QuilpenPdf, TheFormStartsAtTheTopOfEverySheet) {
  // Line 1 stands as far below the top edge on A4 as on Letter.
  TempDir tmp;
  std::vector<double> tops;
  for (const char* paper : {"a4", "letter"}) {
    Ran r = sh(Pdf + " --paper " + paper + " - job.pdf && pdftotext -bbox job.pdf -", Job, tmp.path);
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"re(yMin="(-?[0-9.]+)"[^>]*>Hello<)re"))) << r.out;
    tops.push_back(std::stod(m[1]));
  }
  EXPECT_NEAR(tops[0], tops[1], 0.01);
  EXPECT_LT(std::abs(tops[0]), 12) << "the first of 66 lines at 6 an inch";
}

TEST(QuilpenPdf, ArgumentsAndFailuresAreSaidWithTheirExitStatus) {
  TempDir tmp;
  fs::create_directory(tmp.path / "folder");
  std::string overprinted;  // 200000 characters on one spot of one page
  for (int i = 0; i < 4000; ++i) overprinted += std::string(50, 'x') + "\r";
  struct Case {
    std::string args, input;
    int status;
    std::string said;  // found in standard error ("" for nothing)
  };
  for (const Case& c : std::vector<Case>{
           {"- -", Job, 0, ""},
           {"--help", "", 0, ""},
           {"--bogus - -", Job, 2, "usage: quilpen-pdf ["},
           {"onlyone", Job, 2, "usage: quilpen-pdf ["},
           {"a b c", Job, 2, "usage: quilpen-pdf ["},
           {"--paper", Job, 2, "--paper needs a value"},
           {"--paper zz - -", Job, 2, "unknown paper zz"},
           {"--cups - -", Job, 2, "OUT cannot be -"},
           {"folder out.pdf", "", 1, "cannot read folder: Is a directory"},
           {"missing.prn out.pdf", "", 1, "cannot read missing.prn: No such file or directory"},
           {"- /dev/full", Job, 1, "cannot write /dev/full: No space left on device"},
           {"- out.pdf", overprinted, 3,
            "the PDF stops at page 1: the job has more than 100000 characters on page 1"},
       }) {
    Ran r = sh(Pdf + " " + c.args, c.input, tmp.path);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    if (c.said.empty()) {
      EXPECT_EQ(r.err, "") << c.args;
    } else {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << c.args << ": " << r.err;
    }
    if (c.status == 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << c.args << ": the why and the usage line";
    }
  }
  struct stat st {};
  EXPECT_TRUE(stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode))
      << "a device it could not write is left alone";
  Ran piped = sh(Pdf + " - -", Job, tmp.path);
  EXPECT_EQ(piped.out.substr(0, 5), "%PDF-");
  EXPECT_FALSE(fs::exists(tmp.path / "-")) << "- is standard output, not a file";
  EXPECT_NE(sh(Pdf + " --help", "", tmp.path).out.find("--envelope"), std::string::npos);
}

}  // namespace
}  // namespace qp::test

#endif
