#include "console/devices/PrinterSinks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "console/Cp437.h"
#include "console/Posix.h"
#include "console/devices/Disk.h"

namespace qp {

namespace fs = std::filesystem;

namespace {

int errorFor(int e) { return e == ENOSPC || e == EDQUOT ? err::OutOfPaper : err::DeviceFault; }

std::string localStamp(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// A time limit as the user is told it: "10 s".
std::string seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }

// The end of a job the device or the command failed: the job kept in the
// spool folder, and the note that says what failed and where the job is
// (or that it could not be kept, whose error then is the job's).
std::string keepFailedJob(SpoolPrinter& spool, const std::string& job, const std::string& failed,
                          int& jobError) {
  if (int e = spool.write(job)) {
    jobError = e;
    spool.endJob();
    return failed + "\nThe job could not be kept either";
  }
  spool.endJob();
  return failed + "\nJob kept in " + displayPath(spool.lastKept());
}

// Runs `renderer prn pdf` (no shell) and waits for it at most timeoutMs.
// Empty when it made the PDF, else why not.
// How the renderer did: `why` is empty when it made the PDF (and, for CUPS,
// when the PDF was taken); `said` is the first line it wrote.
struct Rendered {
  std::string why, said;
  bool keepPdf = false;  // it made the PDF, but CUPS did not take it
};

// quilpen-pdf's exit status for a PDF that was made and not taken by CUPS.
constexpr int NotSent = 4;

Rendered runRenderer(const std::string& renderer, std::vector<std::string> args, const fs::path& pdf,
                     int timeoutMs) {
  std::string program = renderer;
  std::vector<char*> argv{program.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string name = fs::path(renderer).filename().string();
  const bool pdfWasThere = fs::exists(pdf);
  Rendered r;

  // What it says (its first line tells why it failed), and whether it could
  // be started at all (an errno through a pipe closed by a successful exec).
  int said[2], status[2];
  if (pipe2(said, O_CLOEXEC) != 0) return {std::strerror(errno), {}};
  if (pipe2(status, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(said[0]);
    ::close(said[1]);
    return {std::strerror(e), {}};
  }
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    for (int fd : {said[0], said[1], status[0], status[1]}) ::close(fd);
    return {std::strerror(e), {}};
  }
  if (pid == 0) {
    // Nothing from the terminal, nothing onto the screen, and none of the
    // editor's signal handling; a session of its own so that a key that
    // interrupts the editor does not reach it.
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    dup2(said[1], 1);
    dup2(said[1], 2);
    posix::execChild(argv.data(), !std::strchr(argv[0], '/'), true, status[1]);
  }
  ::close(said[1]);
  ::close(status[1]);
  const int execError = posix::execResult(status[0]);
  const bool started = execError == 0;

  // Read what it says while it runs (so that it never blocks on a full pipe),
  // until it closes its output or the time is up.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto left = [&] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, ms));
  };
  std::string output;
  bool timedOut = false;
  for (;;) {
    pollfd p{said[0], POLLIN, 0};
    int n = poll(&p, 1, left());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      timedOut = n == 0;
      break;
    }
    char buf[512];
    ssize_t got = ::read(said[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (output.size() < 1000) output.append(buf, static_cast<size_t>(got));
  }
  ::close(said[0]);

  int st = 0;
  if (!timedOut && !posix::waitChild(pid, left(), st)) timedOut = true;
  if (timedOut) posix::killChild(pid, st);  // it and anything it started

  r.said = trim(output.substr(0, output.find('\n')));
  if (!started) {
    r.why = execError == ENOENT ? name + " not found" : name + ": " + std::strerror(execError);
  } else if (timedOut) {
    r.why = name + " took longer than " + seconds(timeoutMs);
  } else if (st == -1) {
    r.why = name + ": " + std::strerror(ECHILD);
  } else if (WIFSIGNALED(st)) {
    r.why = name + " stopped by " + strsignal(WTERMSIG(st));
  } else if (WEXITSTATUS(st) != 0) {
    r.why = r.said.empty() ? name + " exit status " + std::to_string(WEXITSTATUS(st)) : r.said;
    r.keepPdf = WEXITSTATUS(st) == NotSent;
  } else {
    std::error_code ec;
    auto size = fs::file_size(pdf, ec);
    if (ec || size == 0) r.why = name + " made no PDF";
  }
  if (!r.why.empty() && !r.keepPdf && !pdfWasThere) {
    // Half a PDF is worse than none: the .prn is the job.
    std::error_code ec;
    fs::remove(pdf, ec);
  }
  return r;
}

// The first line of what a command wrote to `f` (its output or errors).
std::string firstLineOf(std::FILE* f) {
  if (!f) return {};
  std::fflush(f);
  std::rewind(f);
  char buf[200];
  std::string line;
  if (std::fgets(buf, sizeof buf, f)) line = trim(buf);
  return line;
}

// An empty temporary file for a command's output, made or reused.
std::FILE* freshTemp(std::FILE*& f) {
  if (!f) f = std::tmpfile();
  if (f) {
    std::fflush(f);
    if (ftruncate(fileno(f), 0) == 0) std::rewind(f);
  }
  return f;
}

}  // namespace

std::string defaultPdfRenderer() {
  std::string beside = posix::programBeside("quilpen-pdf");
  return beside.empty() ? "quilpen-pdf" : beside;
}

fs::path defaultSpoolFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return fs::path(data) / "quilpen" / "printer";
  const char* home = std::getenv("HOME");
  fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path();
  return base / ".local" / "share" / "quilpen" / "printer";
}

std::string displayPath(const fs::path& path) {
  std::string s = path.string();
  const char* home = std::getenv("HOME");
  if (home && *home) {
    std::string h = home;
    if (!h.empty() && h.back() == '/') h.pop_back();
    if (s.size() > h.size() && s.compare(0, h.size(), h) == 0 && s[h.size()] == '/')
      return "~" + s.substr(h.size());
  }
  return s;
}

// ------------------------------------------------------------------ spool --

SpoolPrinter::SpoolPrinter(fs::path folder) : folder_(std::move(folder)) {}

SpoolPrinter::~SpoolPrinter() {
  if (fd_ >= 0) ::close(fd_);
}

int SpoolPrinter::open() {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return errorFor(ec.value());
  // Print jobs are the user's own text: nobody else may list or read them
  // (a folder an older version made open to all is closed here too).
  if (::chmod(folder_.c_str(), 0700) != 0) return errorFor(errno);
  const std::string stamp = localStamp("job-%Y%m%d-%H%M%S");
  for (int n = 1; n < 1000; ++n) {
    fs::path prn = folder_ / (stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".prn");
    int fd = ::open(prn.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      prn_ = prn;
      return 0;
    }
    if (errno != EEXIST) return errorFor(errno);
  }
  return err::DeviceFault;
}

int SpoolPrinter::write(std::string_view bytes) {
  if (fd_ < 0) {
    if (bytes.empty()) return 0;
    if (int e = open()) return e;
  }
  if (int error = posix::writeAll(fd_, bytes)) return errorFor(error);
  return 0;
}

std::string SpoolPrinter::endJob() {
  jobError_ = 0;
  JobInfo info = std::exchange(info_, JobInfo{});
  if (fd_ < 0) return {};
  ::close(fd_);
  fd_ = -1;
  lastKept_ = prn_;
  fs::path pdf = prn_;
  pdf.replace_extension(".pdf");
  std::vector<std::string> args;
  if (!info.title.empty()) args.insert(args.end(), {"--title", info.title});
  if (info.envelope) args.push_back("--envelope");
  if (cups) args.push_back(cups->empty() ? std::string("--cups") : "--cups=" + *cups);
  args.insert(args.end(), {prn_.string(), pdf.string()});
  Rendered r = runRenderer(renderer.empty() ? defaultPdfRenderer() : renderer, args, pdf, renderTimeoutMs);
  if (r.why.empty() && cups) {
    // CUPS has the job now; "Sent to NAME, job N" is what quilpen-pdf said.
    std::error_code ec;
    fs::remove(prn_, ec);
    fs::remove(pdf, ec);
    lastKept_.clear();
    return r.said.empty() ? std::string("Sent to CUPS") : r.said;
  }
  if (r.why.empty()) {
    // The renderer makes its file with the usual modes; it is a job too.
    ::chmod(pdf.c_str(), 0600);
    lastKept_ = pdf;
    return "Printed to " + displayPath(pdf);
  }
  if (r.keepPdf) {
    ::chmod(pdf.c_str(), 0600);
    lastKept_ = pdf;
  }
  if (cups) {
    // Not printed: CUPS's own words, and where the job waits.
    jobError_ = err::DeviceFault;
    const std::string prefix = "quilpen-pdf: ";
    if (r.why.compare(0, prefix.size(), prefix) == 0) r.why.erase(0, prefix.size());
    return "Not printed: " + r.why + "\nJob kept in " + displayPath(lastKept_);
  }
  // The raw job is whole: say so, and why it is all there is.
  return "No PDF: " + r.why + "\nJob kept in " + displayPath(prn_);
}

// ------------------------------------------------------------------- file --

FilePrinter::FilePrinter(fs::path path, fs::path spoolFolder)
    : path_(std::move(path)), spool_(std::move(spoolFolder)) {}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Writes all of `bytes` to a pipe or a device opened without blocking,
// giving it at most `stallMs` each time it takes nothing. 0 once all is
// written, ETIMEDOUT when it stalled, else the errno of the write. A reader
// that has gone away is an EPIPE here, never a signal that ends the program.
int writeWithin(int fd, std::string_view bytes, int stallMs) {
  sigset_t pipeSignal, before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  using Clock = std::chrono::steady_clock;
  auto stalledSince = Clock::now();
  bool saidReady = false;
  int error = 0;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      stalledSince = Clock::now();
      saidReady = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) {
      error = n == 0 ? EIO : errno;
      break;
    }
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stalledSince).count();
    if (waited >= stallMs) {
      error = ETIMEDOUT;
      break;
    }
    // A device that says it is ready and then takes nothing is given a
    // moment before the next try rather than asked again at once.
    if (saidReady) poll(nullptr, 0, 10);
    pollfd p{fd, POLLOUT, 0};
    saidReady = poll(&p, 1, static_cast<int>(stallMs - waited)) > 0;
  }
  if (error == EPIPE) {
    timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);  // the signal that write raised
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return error;
}

}  // namespace

int FilePrinter::open() {
  // A printer device that is not there is not made: a file created under
  // /dev would take the jobs and print nothing. Nothing here blocks: a pipe
  // with no reader is given stallTimeoutMs to get one.
  const std::string s = path_.lexically_normal().string();
  const bool device = s == "/dev" || s.compare(0, 5, "/dev/") == 0;
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (device ? 0 : O_CREAT);
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::milliseconds(stallTimeoutMs);
  for (;;) {
    fd_ = ::open(path_.c_str(), flags, 0644);
    if (fd_ >= 0 || errno != ENXIO) break;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) break;
    if (Clock::now() >= giveUp) {
      failure_ = "nothing was reading it for " + seconds(stallTimeoutMs);
      lateError_ = err::DeviceTimeout;
      return 0;
    }
    poll(nullptr, 0, 50);
  }
  if (fd_ < 0) {
    failure_ = "cannot open it: " + std::string(std::strerror(errno));
    return errno == ENOSPC || errno == EDQUOT ? err::OutOfPaper : err::DeviceFault;
  }
  struct stat st {};
  plainFile_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  return 0;
}

int FilePrinter::write(std::string_view bytes) {
  job_.append(bytes);
  if (lateError_) return 0;
  if (!failure_.empty()) return err::DeviceFault;
  if (bytes.empty()) return 0;
  if (fd_ < 0) {
    if (int e = open()) return e;
    if (lateError_) return 0;
  }
  const int error = plainFile_ ? posix::writeAll(fd_, bytes) : writeWithin(fd_, bytes, stallTimeoutMs);
  if (error == ETIMEDOUT || error == EPIPE) {
    failure_ = error == EPIPE ? "its reader went away" : "it took nothing for " + seconds(stallTimeoutMs);
    lateError_ = error == EPIPE ? err::DeviceFault : err::DeviceTimeout;
    return 0;
  }
  if (error) {
    failure_ = std::strerror(error);
    return errorFor(error);
  }
  return 0;
}

std::string FilePrinter::endJob() {
  jobError_ = 0;
  if (job_.empty()) {
    spool_.endJob();
    return {};
  }
  std::string job = std::move(job_);
  job_.clear();
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && failure_.empty()) failure_ = std::strerror(errno);
    fd_ = -1;
  }
  if (failure_.empty()) {
    spool_.endJob();
    return "Printed to " + displayPath(path_);
  }
  // The device failed: keep the job where the user can find it.
  std::string why = std::move(failure_);
  failure_.clear();
  jobError_ = lateError_ ? std::exchange(lateError_, 0) : err::DeviceFault;
  return keepFailedJob(spool_, job, "Printer " + displayPath(path_) + " failed: " + why, jobError_);
}

// ---------------------------------------------------------------- command --

CommandPrinter::CommandPrinter(std::string command, fs::path spoolFolder)
    : command_(std::move(command)), spool_(std::move(spoolFolder)) {}

CommandPrinter::~CommandPrinter() {
  if (pipe_ >= 0) ::close(pipe_);
  if (child_ > 0 && !reaped_) stop();
  for (int fd : {readEnd_, pidfd_})
    if (fd >= 0) ::close(fd);
  if (output_) std::fclose(output_);
  if (errors_) std::fclose(errors_);
}

bool CommandPrinter::start() {
  // The user's own command line: run it whole by the shell when it needs one,
  // else split at blanks and run directly, so that a missing program is
  // known at once.
  const bool needsShell = command_.find_first_of("\"'`$\\|&;<>()*?[]{}~#=") != std::string::npos;
  std::vector<std::string> words;
  if (!needsShell) {
    size_t i = 0;
    while (i < command_.size()) {
      size_t b = command_.find_first_not_of(" \t", i);
      if (b == std::string::npos) break;
      size_t e = command_.find_first_of(" \t", b);
      words.push_back(command_.substr(b, e == std::string::npos ? std::string::npos : e - b));
      i = e == std::string::npos ? command_.size() : e;
    }
    if (words.empty()) {
      failure_ = "no command";
      return false;
    }
  }
  std::vector<char*> argv;
  std::string shell = "/bin/sh", dashC = "-c";
  if (needsShell) {
    argv = {shell.data(), dashC.data(), command_.data()};
  } else {
    for (auto& w : words) argv.push_back(w.data());
  }
  argv.push_back(nullptr);

  freshTemp(output_);
  freshTemp(errors_);
  int data[2], status[2];
  if (pipe2(data, O_CLOEXEC) != 0) {
    failure_ = std::strerror(errno);
    return false;
  }
  if (pipe2(status, O_CLOEXEC) != 0) {
    failure_ = std::strerror(errno);
    ::close(data[0]);
    ::close(data[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    failure_ = std::strerror(errno);
    for (int fd : {data[0], data[1], status[0], status[1]}) ::close(fd);
    return false;
  }
  if (pid == 0) {
    // The command: the job on its standard input, its words to files (never
    // over the screen), in a session of its own, with plain signal handling.
    dup2(data[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    dup2(output_ ? fileno(output_) : null, 1);
    dup2(errors_ ? fileno(errors_) : null, 2);
    posix::execChild(argv.data(), !needsShell, true, status[1]);
  }
  ::close(status[1]);
  if (int e = posix::execResult(status[0])) {
    // It could not be run at all.
    int st;
    posix::waitChild(pid, -1, st);
    ::close(data[0]);
    ::close(data[1]);
    failure_ = std::string(argv[0]) + ": " + std::strerror(e);
    return false;
  }
  child_ = pid;
  reaped_ = false;
  status_ = 0;
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // The read end stays open here too: writing never meets a closed pipe (no
  // SIGPIPE, no race with a command that ends early), and what is still in
  // the pipe when the command has ended is what it never read.
  readEnd_ = data[0];
  pipe_ = data[1];
  fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool CommandPrinter::waitForEnd(int ms) {
  if (reaped_) return true;
  reaped_ = posix::waitChild(child_, ms, status_);
  return reaped_;
}

void CommandPrinter::stop() {
  // It and anything it started: they have their own session.
  posix::killChild(child_, status_);
  reaped_ = true;
}

std::string CommandPrinter::ending() {
  if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0) {
    std::string said = firstLineOf(errors_);
    return said.empty() ? "exit status " + std::to_string(WEXITSTATUS(status_)) : said;
  }
  if (WIFSIGNALED(status_)) return std::string("stopped by ") + strsignal(WTERMSIG(status_));
  int unread = 0;
  if (readEnd_ >= 0 && ioctl(readEnd_, FIONREAD, &unread) == 0 && unread > 0)
    return "it ended before reading the whole job";
  return {};
}

void CommandPrinter::send(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  auto stalledSince = Clock::now();
  while (!bytes.empty()) {
    ssize_t n = ::write(pipe_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      stalledSince = Clock::now();
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      failure_ = std::strerror(errno);
      return;
    }
    // The pipe is full: wait for the command to read, or to end.
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stalledSince).count();
    if (waited >= finishTimeoutMs) {
      failure_ = "it read nothing for " + seconds(finishTimeoutMs);
      return;
    }
    int left = static_cast<int>(finishTimeoutMs - waited);
    pollfd p[2] = {{pipe_, POLLOUT, 0}, {pidfd_, POLLIN, 0}};
    poll(p, pidfd_ >= 0 ? 2 : 1, pidfd_ >= 0 ? left : std::min(left, 20));
    if (waitForEnd(0)) {
      failure_ = ending();
      if (failure_.empty()) failure_ = "it ended before reading the whole job";
      return;
    }
  }
}

int CommandPrinter::write(std::string_view bytes) {
  job_.append(bytes);
  if (!failure_.empty() || bytes.empty()) return 0;
  if (child_ <= 0 && !start()) {
    // Nothing can run it: the job fails here, at its first byte.
    return err::DeviceFault;
  }
  send(bytes);
  return 0;
}

std::string CommandPrinter::endJob() {
  jobError_ = 0;
  if (job_.empty()) {
    spool_.endJob();
    return {};
  }
  std::string job = std::move(job_);
  job_.clear();
  std::string why = std::move(failure_);
  failure_.clear();
  if (pipe_ >= 0) {
    ::close(pipe_);  // the end of the job for the command
    pipe_ = -1;
  }
  std::string said;
  if (child_ > 0) {
    if (!why.empty()) {
      // Already failed: it is not waited for.
      if (!waitForEnd(0)) stop();
    } else if (!waitForEnd(finishTimeoutMs)) {
      stop();
      why = "it had not ended " + seconds(finishTimeoutMs) + " after the job";
    } else {
      why = ending();
    }
    said = firstLineOf(output_);
    for (int* fd : {&readEnd_, &pidfd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
    child_ = -1;
  }
  if (why.empty()) {
    spool_.endJob();
    return "Sent to " + command_ + (said.empty() ? "" : " (" + said + ")");
  }
  jobError_ = err::DeviceFault;
  return keepFailedJob(spool_, job, "Printer command failed: " + why, jobError_);
}

// -------------------------------------------------------------- choosing --

std::unique_ptr<PrinterPort> openPrinter(const char* setting, const fs::path& spoolFolder) {
  std::string s = setting ? trim(setting) : std::string();
  if (s.empty()) return std::make_unique<SpoolPrinter>(spoolFolder);
  if (s == "cups" || s.compare(0, 5, "cups:") == 0) {
    auto spool = std::make_unique<SpoolPrinter>(spoolFolder);
    spool->cups = s.size() > 5 ? trim(s.substr(5)) : std::string();
    return spool;
  }
  if (s[0] == '|') {
    std::string command = trim(s.substr(1));
    if (command.empty()) return std::make_unique<SpoolPrinter>(spoolFolder);
    return std::make_unique<CommandPrinter>(command, spoolFolder);
  }
  return std::make_unique<FilePrinter>(s, spoolFolder);
}

std::unique_ptr<PrinterPort> openPrinterFromEnvironment() {
  return openPrinter(std::getenv("QUILPEN_PRINTER"), defaultSpoolFolder());
}

}  // namespace qp
