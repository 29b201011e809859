// The real printer ports: the spool folder, a path, a command; and a
// command that fails, through the program's error trap.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "console/devices/PrinterSinks.h"
#include "print_helpers.h"

namespace qp::test {
namespace {

namespace fs = std::filesystem;

const std::string Job1 = "\x1b@hello\r\n\f", Job2 = std::string("\x1b@\xda\xc4\xbf second\r\n", 14);

std::vector<fs::path> filesIn(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ext) out.push_back(e.path());
  // In the order they were made: "job-...-2" comes after "job-...".
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    auto x = a.string(), y = b.string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

#ifdef QUILPEN_PDF_BINARY
// The spool folders inside the other sinks look for quilpen-pdf beside this
// program, which is not where the build puts it, and then on PATH.
const bool rendererOnPath = [] {
  std::string dir = fs::path(QUILPEN_PDF_BINARY).parent_path().string();
  const char* path = std::getenv("PATH");
  setenv("PATH", (dir + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  return true;
}();
#endif

// A stand-in renderer: a shell script run as `script JOB.prn JOB.pdf`.
std::string script(const fs::path& dir, const std::string& name, const std::string& body) {
  fs::path p = dir / name;
  std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
  chmod(p.c_str(), 0755);
  return p.string();
}

// Sets an environment variable for one test.
struct Env {
  std::string name;
  std::optional<std::string> old;
  Env(const char* n, const char* value) : name(n) {
    if (const char* v = std::getenv(n)) old = v;
    if (value) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~Env() {
    if (old) setenv(name.c_str(), old->c_str(), 1);
    else unsetenv(name.c_str());
  }
};

TEST(SpoolPrinter, OneRawFilePerJobAndAPdfBesideIt) {
  TempDir tmp;
  fs::path folder = tmp.path / "spool" / "printer";
  SpoolPrinter spool(folder);
#ifdef QUILPEN_PDF_BINARY
  spool.renderer = QUILPEN_PDF_BINARY;
#else
  spool.renderer = (tmp.path / "no-renderer").string();
#endif
  EXPECT_EQ(spool.endJob(), "") << "no job, no file";
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_EQ(spool.write("\x1b@hel"), 0);
  ASSERT_EQ(spool.write("lo\r\n\f"), 0);
  std::string note1 = spool.endJob();
  ASSERT_EQ(spool.write(Job2), 0);
  std::string note2 = spool.endJob();

  auto prn = filesIn(folder, ".prn");
  ASSERT_EQ(prn.size(), 2u);
  EXPECT_EQ(slurp(prn[0]), Job1);
  EXPECT_EQ(slurp(prn[1]), Job2);
  EXPECT_NE(prn[0], prn[1]);
#ifdef QUILPEN_PDF_BINARY
  auto pdfs = filesIn(folder, ".pdf");
  ASSERT_EQ(pdfs.size(), 2u);
  EXPECT_EQ(note1, "Printed to " + displayPath(pdfs[0]));
  EXPECT_EQ(note2, "Printed to " + displayPath(pdfs[1]));
  EXPECT_EQ(spool.lastKept(), pdfs[1]);
  std::string pdf = slurp(pdfs[0]);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("Quilpen " + prn[0].stem().string()), std::string::npos) << "titled by the job's name";
  fs::path besides = prn[0];
  EXPECT_EQ(besides.replace_extension(".pdf"), pdfs[0]);
#else
  EXPECT_EQ(note1, "No PDF: no-renderer not found\nJob kept in " + displayPath(prn[0]));
#endif
  EXPECT_EQ(spool.jobError(), 0);
}

// The renderer is a program of its own, run without a shell on the job's two
// paths; whatever goes wrong with it, the .prn is kept and the note says why.
TEST(SpoolPrinter, TheRendererGetsThePathsAndAnyFailureKeepsTheRawJob) {
  struct Case {
    std::string name, body, why;  // why: the note's first line ("" for a PDF made)
  };
  const std::vector<Case> cases{
      {"args", "printf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > \"$2\"", ""},
      {"said", "echo 'quilpen-pdf: cannot write x.pdf: No space left on device' >&2\necho more >&2\nexit 1",
       "No PDF: quilpen-pdf: cannot write x.pdf: No space left on device"},
      {"silent", "exit 3", "No PDF: silent exit status 3"},
      {"partial", "echo '%PDF-1.5 half' > \"$2\"\nkill -SEGV $$",
       "No PDF: partial stopped by Segmentation fault"},
      {"nothing", "exit 0", "No PDF: nothing made no PDF"},
      {"slow", "sleep 30", "No PDF: slow took longer than 1 s"},
      {"missing", "", "No PDF: missing not found"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    fs::path folder = tmp.path / "it's a \"spool\" $HOME";  // no shell would take this whole
    SpoolPrinter spool(folder);
    spool.renderer = c.body.empty() ? (tmp.path / c.name).string() : script(tmp.path, c.name, c.body);
    spool.renderTimeoutMs = 300;
    ASSERT_EQ(spool.write(Job1), 0);
    auto t0 = std::chrono::steady_clock::now();
    std::string note = spool.endJob();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 5) << c.name << ": a renderer that hangs is stopped";
    EXPECT_EQ(spool.jobError(), 0) << c.name;

    auto prn = filesIn(folder, ".prn");
    ASSERT_EQ(prn.size(), 1u) << c.name;
    EXPECT_EQ(slurp(prn[0]), Job1) << c.name;
    fs::path pdf = prn[0];
    pdf.replace_extension(".pdf");
    if (c.why.empty()) {
      EXPECT_EQ(note, "Printed to " + displayPath(pdf));
      EXPECT_EQ(slurp(pdf), "2|" + prn[0].string() + "|" + pdf.string());
      EXPECT_EQ(spool.lastKept(), pdf);
    } else {
      EXPECT_EQ(note, c.why + "\nJob kept in " + displayPath(prn[0])) << c.name;
      EXPECT_FALSE(fs::exists(pdf)) << c.name << ": no half-made PDF is left beside the job";
      EXPECT_EQ(spool.lastKept(), prn[0]) << c.name;
    }
  }
}

TEST(SpoolPrinter, TheRendererIsLookedForBesideTheProgramThenOnPath) {
  // This program's folder has none, so the name is left to the search of PATH.
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  fs::path beside = fs::path(self).parent_path() / "quilpen-pdf";
  ASSERT_FALSE(fs::exists(beside));
  EXPECT_EQ(defaultPdfRenderer(), "quilpen-pdf");
#ifdef QUILPEN_PDF_BINARY
  // Found that way (PATH leads to the build's renderer here).
  TempDir tmp;
  SpoolPrinter spool(tmp.path);
  spool.write(Job1);
  EXPECT_EQ(spool.endJob().substr(0, 11), "Printed to ") << "found on PATH";
  EXPECT_EQ(spool.lastKept().extension(), ".pdf");
#endif
}

TEST(SpoolPrinter, AFolderThatCannotBeMadeIsAPrinterError) {
  TempDir tmp;
  Harness h;
  h.writeFile(tmp.path / "file", "x");
  SpoolPrinter spool(tmp.path / "file" / "printer");
  EXPECT_EQ(spool.write("x"), err::DeviceFault);
  EXPECT_EQ(spool.endJob(), "");
}

// Jobs hold the user's text: the spool folder and every file in it are the
// user's alone, whatever the umask, and a folder left open by an older
// version is closed at the next job.
TEST(SpoolPrinter, TheFolderAndItsJobsArePrivate) {
  struct Umask {
    mode_t old = umask(0);
    ~Umask() { umask(old); }
  } open;
  auto mode = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  for (bool existedOpen : {false, true}) {
    TempDir tmp;
    fs::path folder = tmp.path / "share" / "printer";
    if (existedOpen) {
      fs::create_directories(folder);
      chmod(folder.c_str(), 0755);
    }
    SpoolPrinter spool(folder);
    spool.renderer = script(tmp.path, "render", "printf '%%PDF-' > \"$2\"");
    ASSERT_EQ(spool.write(Job1), 0);
    ASSERT_EQ(spool.endJob().substr(0, 11), "Printed to ");
    EXPECT_EQ(mode(folder), 0700u) << existedOpen;
    auto prn = filesIn(folder, ".prn"), pdf = filesIn(folder, ".pdf");
    ASSERT_EQ(prn.size(), 1u);
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(mode(prn[0]), 0600u);
    EXPECT_EQ(mode(pdf[0]), 0600u);
  }
}

TEST(SpoolPrinter, FolderFollowsXdgDataHome) {
  {
    Env data("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(defaultSpoolFolder(), fs::path("/data/home/quilpen/printer"));
  }
  {
    Env data("XDG_DATA_HOME", nullptr);
    Env home("HOME", "/home/ann");
    EXPECT_EQ(defaultSpoolFolder(), fs::path("/home/ann/.local/share/quilpen/printer"));
    EXPECT_EQ(displayPath("/home/ann/.local/share/quilpen/printer/job.pdf"),
              "~/.local/share/quilpen/printer/job.pdf");
    EXPECT_EQ(displayPath("/home/annie/x"), "/home/annie/x");
  }
}

TEST(FilePrinter, AppendsRawBytes) {
  TempDir tmp;
  fs::path out = tmp.path / "lp0";
  FilePrinter printer(out, tmp.path / "spool");
  printer.write(Job1);
  EXPECT_EQ(printer.endJob(), "Printed to " + displayPath(out));
  printer.write(Job2);
  printer.endJob();
  EXPECT_EQ(slurp(out), Job1 + Job2);
  EXPECT_EQ(printer.jobError(), 0);
  EXPECT_FALSE(fs::exists(tmp.path / "spool"));
}

TEST(FilePrinter, ADeviceThatCannotBeOpenedFailsAtTheFirstWriteAndKeepsTheJob) {
  TempDir tmp;
  FilePrinter printer(tmp.path / "no" / "such" / "device", tmp.path / "spool");
  EXPECT_EQ(printer.write(Job1), err::DeviceFault);
  std::string note = printer.endJob();
  EXPECT_EQ(printer.jobError(), err::DeviceFault);
  auto prn = filesIn(tmp.path / "spool", ".prn");
  ASSERT_EQ(prn.size(), 1u);
  EXPECT_EQ(slurp(prn[0]), Job1);
  EXPECT_NE(note.find(" failed: cannot open it: No such file or directory\nJob kept in "), std::string::npos)
      << note;
  // The next job starts with a clean slate.
  printer.endJob();
  EXPECT_EQ(printer.jobError(), 0);
}

// A printer that is a pipe: nothing waits on its reader longer than the
// limit, whatever becomes of it; the job fails at its end, kept whole.
TEST(FilePrinter, APipeWithoutAWorkingReaderFailsWithinItsLimitAndKeepsTheJob) {
  enum class Reader { None, Stops, Leaves };
  const struct Case {
    const char* what;
    Reader reader;
    int error;
    std::string why;
  } cases[] = {
      {"no reader", Reader::None, err::DeviceTimeout, "nothing was reading it for 1 s"},
      {"a reader that stops reading", Reader::Stops, err::DeviceTimeout, "it took nothing for 1 s"},
      {"a reader that goes away", Reader::Leaves, err::DeviceFault, "its reader went away"},
  };
  const std::string big(256 * 1024, 'x');  // more than a pipe holds
  for (const Case& c : cases) {
    TempDir tmp;
    const fs::path fifo = tmp.path / "lp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = -1;
    if (c.reader != Reader::None) {
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
    }
    FilePrinter printer(fifo, tmp.path / "spool");
    printer.stallTimeoutMs = 1000;
    EXPECT_EQ(printer.write(Job1), 0) << c.what;
    if (c.reader != Reader::None) {
      char got[64] = {};
      EXPECT_EQ(::read(reader, got, sizeof got), static_cast<ssize_t>(Job1.size())) << c.what;
    }
    if (c.reader == Reader::Leaves) {
      ::close(reader);
      reader = -1;
    }
    EXPECT_EQ(printer.write(big), 0) << c.what;
    EXPECT_EQ(printer.write(Job2), 0) << c.what;
    const std::string note = printer.endJob();
    EXPECT_EQ(printer.jobError(), c.error) << c.what;
    EXPECT_NE(note.find(" failed: " + c.why + "\nJob kept in "), std::string::npos) << c.what << ": " << note;
    auto prn = filesIn(tmp.path / "spool", ".prn");
    ASSERT_EQ(prn.size(), 1u) << c.what;
    EXPECT_EQ(slurp(prn[0]), Job1 + big + Job2) << c.what;
    if (reader >= 0) ::close(reader);
    // The next job starts afresh.
    printer.endJob();
    EXPECT_EQ(printer.jobError(), 0) << c.what;
  }
}

TEST(CommandPrinter, PipesTheJobToTheCommand) {
  TempDir tmp;
  fs::path out = tmp.path / "got";
  // Shell syntax goes through /bin/sh; plain words are run directly.
  for (const std::string& command : {"cat > '" + out.string() + "'", "tee " + out.string()}) {
    CommandPrinter printer(command, tmp.path / "spool");
    printer.write(Job1);
    printer.write(Job2);
    std::string note = printer.endJob();
    EXPECT_EQ(printer.jobError(), 0) << command << ": " << note;
    EXPECT_EQ(note.substr(0, 8 + command.size()), "Sent to " + command) << note;
    EXPECT_EQ(slurp(out), Job1 + Job2) << command;
    EXPECT_FALSE(fs::exists(tmp.path / "spool")) << command;
    fs::remove(out);
  }
}

// Every way a printer can fail, each run again and again: the failure comes
// at the same point with the same words every time, the whole of what was
// sent is kept in the spool folder, and nothing takes long.
struct FailureCase {
  std::string name, setting;
  size_t bytes;
  int firstWrite;   // what the job's first write returns
  std::string why;  // the note's first line
  int runs;
};

const fs::path& scratch() {
  static TempDir dirs;
  return dirs.path;
}

// A failing case names itself by its name, not by its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name << " (" << c.setting << ")"; }

class PrinterFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PrinterFailures, SameOutcomeEveryRunAndTheJobKept) {
  const FailureCase& c = GetParam();
  // CUPS with no scheduler where CUPS_SERVER points.
  Env server("CUPS_SERVER", (scratch() / "no-cupsd.sock").c_str());
  std::set<std::string> notes;
  for (int run = 0; run < c.runs; ++run) {
    TempDir tmp;
    auto printer = openPrinter(c.setting.c_str(), tmp.path / "spool");
    if (auto* command = dynamic_cast<CommandPrinter*>(printer.get())) command->finishTimeoutMs = 300;
    std::string job(c.bytes, 'j');
    auto t0 = std::chrono::steady_clock::now();
    int first = printer->write(job.substr(0, c.bytes / 2));
    EXPECT_EQ(first, c.firstWrite);
    if (!first) {
      EXPECT_EQ(printer->write(job.substr(c.bytes / 2)), 0);
    }
    std::string note = printer->endJob();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 3) << "waited for a printer for longer than it may";
    EXPECT_NE(printer->jobError(), 0) << note;
    notes.insert(note.substr(0, note.find('\n')));

    // What was sent up to the failure is kept, and the note says where.
    auto prn = filesIn(tmp.path / "spool", ".prn");
    ASSERT_EQ(prn.size(), 1u);
    EXPECT_EQ(slurp(prn[0]), first ? job.substr(0, c.bytes / 2) : job);
    std::string kept = note.substr(note.find('\n') + 1);
    EXPECT_TRUE(kept == "Job kept in " + displayPath(prn[0]) ||
                kept == "Job kept in " + displayPath(fs::path(prn[0]).replace_extension(".pdf")))
        << note;
  }
  EXPECT_EQ(notes, std::set<std::string>{c.why});
  EXPECT_FALSE(fs::exists("/dev/quilpen-no-such-printer")) << "no file is made under /dev";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFailures,
    ::testing::Values(
        FailureCase{"MissingCommand", "|no-such-printer-command-7", 100, err::DeviceFault,
                    "Printer command failed: no-such-printer-command-7: No such file or directory", 20},
        FailureCase{"False", "|false", 100, 0, "Printer command failed: exit status 1", 20},
        FailureCase{"FalseBigJob", "|false", 300000, 0, "Printer command failed: exit status 1", 20},
        FailureCase{"True", "|true", 100, 0, "Printer command failed: it ended before reading the whole job",
                    20},
        FailureCase{"TrueBigJob", "|true", 300000, 0,
                    "Printer command failed: it ended before reading the whole job", 20},
        FailureCase{"ReadsPart", "|head -c 10", 100, 0,
                    "Printer command failed: it ended before reading the whole job", 20},
        FailureCase{"CatToFull", "|cat >/dev/full", 100, 0,
                    "Printer command failed: cat: write error: No space left on device", 20},
        FailureCase{"CatToFullBigJob", "|cat >/dev/full", 300000, 0,
                    "Printer command failed: cat: write error: No space left on device", 20},
        FailureCase{"SaysWhy", "|sh -c 'echo No default destination >&2; exit 1'", 100, 0,
                    "Printer command failed: No default destination", 20},
        FailureCase{"Sleep", "|sleep 100", 100, 0,
                    "Printer command failed: it had not ended 1 s after the job", 20},
        FailureCase{"SleepBigJob", "|sleep 100", 300000, 0, "Printer command failed: it read nothing for 1 s",
                    20},
        FailureCase{"NoSuchDevice", "/dev/quilpen-no-such-printer", 100, err::DeviceFault,
                    "Printer /dev/quilpen-no-such-printer failed: cannot open it: No such file or directory",
                    3},
        FailureCase{"MissingFolder", (scratch() / "no" / "lp0").string(), 100, err::DeviceFault,
                    "Printer " + displayPath(scratch() / "no" / "lp0") +
                        " failed: cannot open it: No such file or directory",
                    3},
        FailureCase{"AFolder", scratch().string(), 100, err::DeviceFault,
                    "Printer " + displayPath(scratch()) + " failed: cannot open it: Is a directory", 3},
        FailureCase{"DeviceFull", "/dev/full", 100, err::OutOfPaper,
                    "Printer /dev/full failed: No space left on device", 3}
#ifdef QUILPEN_PDF_BINARY
        ,
        FailureCase{
            "CupsWithNoScheduler", "cups:Quilpen", 100, 0,
            "Not printed: CUPS: no scheduler at " + (scratch() / "no-cupsd.sock").string() + ": Host is down",
            3},
        FailureCase{
            "CupsDefaultWithNoScheduler", "cups", 100, 0,
            "Not printed: CUPS: no scheduler at " + (scratch() / "no-cupsd.sock").string() + ": Host is down",
            3}
#endif
        ),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(CommandPrinter, ACommandThatNeverReadsIsGivenUp) {
  TempDir tmp;
  CommandPrinter printer("sleep 30", tmp.path / "spool");
  printer.finishTimeoutMs = 200;
  std::string job(300000, 'k');  // more than a pipe holds
  printer.write(job);
  std::string note = printer.endJob();
  EXPECT_EQ(printer.jobError(), err::DeviceFault) << note;
  auto prn = filesIn(tmp.path / "spool", ".prn");
  ASSERT_EQ(prn.size(), 1u);
  EXPECT_EQ(slurp(prn[0]).size(), job.size());
}

TEST(OpenPrinter, TheSettingChoosesTheSink) {
  TempDir tmp;
  EXPECT_NE(dynamic_cast<SpoolPrinter*>(openPrinter(nullptr, tmp.path).get()), nullptr);
  EXPECT_NE(dynamic_cast<SpoolPrinter*>(openPrinter("", tmp.path).get()), nullptr);
  EXPECT_NE(dynamic_cast<SpoolPrinter*>(openPrinter("|  ", tmp.path).get()), nullptr);
  EXPECT_NE(dynamic_cast<CommandPrinter*>(openPrinter("|lp -o raw", tmp.path).get()), nullptr);
  EXPECT_NE(dynamic_cast<FilePrinter*>(openPrinter("/dev/usb/lp0", tmp.path).get()), nullptr);
  Env setting("QUILPEN_PRINTER", "|lp -o raw");
  EXPECT_NE(dynamic_cast<CommandPrinter*>(openPrinterFromEnvironment().get()), nullptr);
}

// The whole way, through the program: the error trap's printer message, then
// why the printer failed and where the job is, on the editor's row 25 once
// it shows again, each line long enough to read (the key that answered the
// message does not dismiss them).
struct ProgramRun {
  TempDir tmp;
  HeadlessBackend backend;
  Disk disk{drivesIn(tmp.path)};
  std::unique_ptr<PrinterPort> printer;
  std::unique_ptr<Console> con;
  std::unique_ptr<Program> p;
  std::vector<std::vector<std::string>> shots;  // rows [1..25] at each F9
  std::vector<long long> shotTimes;

  explicit ProgramRun(const std::string& setting) {
    printer = openPrinter(setting.c_str(), tmp.path / "spool");
    if (auto* command = dynamic_cast<CommandPrinter*>(printer.get())) command->finishTimeoutMs = 1000;
    con = std::make_unique<Console>(backend, disk, *printer);
    p = std::make_unique<Program>(*con);
  }
  // `keys`, then each of `later` pressed `laterMs` after the one before.
  void run(std::string_view keys, const std::function<void(Program&)>& start,
           const std::vector<std::string>& later = {}, int laterMs = 0) {
    backend.type(keys);
    for (const auto& k : later) backend.type(k, laterMs);
    try {
      runProgram(*p, [&] {
        initialise(*p);
        con->keyTrap(9, [&] {
          std::vector<std::string> rows{""};
          for (int r = 1; r <= 25; ++r) {
            std::string row;
            for (int c = 1; c <= 80; ++c) row += static_cast<char>(con->screen().at(r, c).ch);
            rows.push_back(row);
          }
          shots.push_back(rows);
          shotTimes.push_back(backend.nowMs());
        });
        p->lines.set(1, U"text");
        p->lineCount = 1;
        p->fileName = U"DOC.TXT";
        start(*p);
      });
    } catch (ScriptEnd&) {
    }
  }
  std::vector<fs::path> kept(const std::string& ext) const { return filesIn(tmp.path / "spool", ext); }
};

TEST(PrinterFailuresInTheProgram, TheMessageThenWhyAndWhereTheJobIs) {
  struct Case {
    std::string name, setting;
    bool envelope;
    std::string why;         // row 25 after the message
    std::string keptBytes;   // found in the kept job
    bool failsAtFirstWrite;  // before anything else was sent
  };
  TempDir dirs;
  const fs::path missing = dirs.path / "no" / "lp0";
  const std::string Msg = "       Check the printer or the paper/envelope supply-then press any key.";
  for (const Case& c : std::vector<Case>{
           {"menu, missing folder", missing.string(), false,
            "Printer " + displayPath(missing) + " failed: cannot open it: No such file or directory", "\x1b@",
            true},
           {"menu, command not there", "|no-such-printer-command-7", false,
            "Printer command failed: no-such-printer-command-7: No such file or directory", "\x1b@", true},
           {"menu, command fails", "|sh -c 'echo lp: No default destination >&2; exit 1'", false,
            "Printer command failed: lp: No default destination", "text\r\n", false},
           {"menu, command never reads", "|sleep 100", false,
            "Printer command failed: it had not ended 1 s after the job", "text\r\n", false},
           {"envelope, missing folder", missing.string(), true,
            "Printer " + displayPath(missing) + " failed: cannot open it: No such file or directory", "\x1b@",
            true},
           {"envelope, command fails", "|false", true, "Printer command failed: exit status 1",
            std::string(26 * 2 - 10, '\0'), false},
       }) {
    ProgramRun r(c.setting);
    // The menu: PICA, no page numbers. The envelope: a key when ready, five
    // empty lines (or none, when its first write fails). Then F9 to answer
    // the message. From the menu, 7 goes on to the editor, and F9 is
    // pressed at each line of the note while it shows there. The envelope
    // starts again at its prompt, which waits.
    const std::string lines = c.failsAtFirstWrite ? "" : "<Enter><Enter><Enter><Enter><Enter>";
    std::deque<std::u32string> notesAtPrompt;
    std::string promptRow25;
    if (c.envelope) {
      r.backend.onPresent = [&](const Screen& s) {
        if (!notesAtPrompt.empty() || r.p->notes.empty()) return;
        notesAtPrompt = r.p->notes;
        for (int col = 1; col <= 80; ++col) promptRow25 += static_cast<char>(s.at(25, col).ch);
      };
    }
    r.run(
        c.envelope ? "x" + lines + "<F9>" : "1n<F9>",
        [&](Program& p) { c.envelope ? printEnvelope(p) : printerMenu(p); },
        c.envelope ? std::vector<std::string>{} : std::vector<std::string>{"7", "<F9>", "<F9>"}, 10);
    ASSERT_GE(r.shots.size(), c.envelope ? 1u : 3u) << c.name;
    EXPECT_EQ(r.shots[0][25], pad80(Msg)) << c.name;
    if (c.envelope && c.failsAtFirstWrite) {
      EXPECT_EQ(r.shots[0][11], std::string(80, ' ')) << c.name << ": the frame is not drawn";
    }
    auto prn = r.kept(".prn");
    ASSERT_EQ(prn.size(), 1u) << c.name;
    fs::path pdf = fs::path(prn[0]).replace_extension(".pdf");
    std::string where = "Job kept in " + displayPath(fs::exists(pdf) ? pdf : prn[0]);
    if (c.envelope) {
      EXPECT_EQ(promptRow25, std::string(80, ' ')) << c.name << ": the prompt's row 25 stays blank";
      EXPECT_EQ(notesAtPrompt, (std::deque<std::u32string>{fromUtf8(c.why), fromUtf8(where)})) << c.name;
    } else {
      auto fit = [](const std::string& t) { return toUtf8(fitNote(fromUtf8(t))); };
      EXPECT_EQ(r.shots[1][25], pad80(fit(c.why))) << c.name;
      EXPECT_EQ(r.shots[2][25], pad80(fit(where))) << c.name;
      EXPECT_EQ(r.shots[2][2].substr(0, 6), "  text") << c.name << ": over the editor's document";
    }
    const std::string job = slurp(prn[0]);
    if (c.failsAtFirstWrite) EXPECT_EQ(job, c.keptBytes) << c.name;
    else if (c.envelope)
      EXPECT_EQ(std::count(job.begin(), job.end(), '\n'), 26) << c.name << ": the whole envelope";
    else EXPECT_NE(job.find(c.keptBytes), std::string::npos) << c.name;
    EXPECT_EQ(r.p->activity, c.envelope ? ActEnvelope : ActEditor) << c.name;
  }
}

// The printer menu comes back at once after the message; without a key the
// note's lines then stay on the editor's row 25 four seconds each, and the
// key legend comes back.
TEST(PrinterFailuresInTheProgram, TheNoteStaysLongEnoughToRead) {
  TempDir dirs;
  ProgramRun r((dirs.path / "no" / "lp0").string());
  std::vector<std::pair<long long, std::string>> row25;  // each change, when it was shown
  r.backend.onPresent = [&](const Screen& s) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += static_cast<char>(s.at(25, c).ch);
    if (row25.empty() || row25.back().second != row) row25.emplace_back(r.backend.nowMs(), row);
  };
  // x answers the message, 7 goes to the editor; then no key for 20 s.
  r.run(
      "1nx", [](Program& p) { printerMenu(p); }, {"7", "<F9>"}, 20000);
  ASSERT_EQ(r.shots.size(), 1u);
  std::vector<std::pair<long long, std::string>> notes;
  for (const auto& [when, row] : row25)
    if (row.rfind("Printer ", 0) == 0 || row.rfind("Job kept in ", 0) == 0) notes.emplace_back(when, row);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].first - notes[0].first, 4000) << "each line four seconds";
  EXPECT_NE(r.shots[0][25].find("F1 HELP"), std::string::npos) << "then the key legend";
}

}  // namespace
}  // namespace qp::test
