#include "console/PrinterSinks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "console/Cp437.h"
#include "console/Disk.h"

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

bool writeAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string trim(std::string s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Runs `renderer prn pdf` (no shell) and waits for it at most timeoutMs.
// Empty when it made the PDF, else why not.
// In a forked child: default signals, its own session, then the program.
// When it cannot be run, the errno goes to `statusFd` (close-on-exec, so the
// parent reads nothing when the exec worked).
[[noreturn]] void execChild(std::vector<char*>& argv, bool searchPath, int statusFd) {
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  if (searchPath) execvp(argv[0], argv.data());
  else execv(argv[0], argv.data());
  int e = errno;
  ssize_t ignored = ::write(statusFd, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

// In the parent: the errno the child sent, or 0 when the exec worked.
int execResult(int statusFd) {
  int e = 0;
  ssize_t n;
  do {
    n = ::read(statusFd, &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  ::close(statusFd);
  return n == static_cast<ssize_t>(sizeof e) ? (e ? e : ENOEXEC) : 0;
}

std::string runRenderer(const std::string& renderer, const fs::path& prn, const fs::path& pdf, int timeoutMs) {
  std::string in = prn.string(), out = pdf.string(), program = renderer;
  std::vector<char*> argv{program.data(), in.data(), out.data(), nullptr};
  const std::string name = fs::path(renderer).filename().string();
  const bool pdfWasThere = fs::exists(pdf);

  // What it says (its first line tells why it failed), and whether it could
  // be started at all (an errno through a pipe closed by a successful exec).
  int said[2], status[2];
  if (pipe2(said, O_CLOEXEC) != 0) return std::strerror(errno);
  if (pipe2(status, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(said[0]);
    ::close(said[1]);
    return std::strerror(e);
  }
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    for (int fd : {said[0], said[1], status[0], status[1]}) ::close(fd);
    return std::strerror(e);
  }
  if (pid == 0) {
    // Nothing from the terminal, nothing onto the screen, and none of the
    // editor's signal handling; a session of its own so that a key that
    // interrupts the editor does not reach it.
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    dup2(said[1], 1);
    dup2(said[1], 2);
    execChild(argv, !std::strchr(argv[0], '/'), status[1]);
  }
  ::close(said[1]);
  ::close(status[1]);
  const int execError = execResult(status[0]);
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
    int r = poll(&p, 1, left());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      timedOut = r == 0;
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
  pid_t done = 0;
  while (!timedOut) {
    done = waitpid(pid, &st, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done != 0) break;
    if (left() == 0) {
      timedOut = true;
      break;
    }
    timespec tick{0, 2 * 1000 * 1000};
    nanosleep(&tick, nullptr);
  }
  if (timedOut) {
    kill(-pid, SIGKILL);  // it and anything it started
    kill(pid, SIGKILL);
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }

  std::string why;
  if (!started) {
    why = execError == ENOENT ? name + " not found" : name + ": " + std::strerror(execError);
  } else if (timedOut) {
    why = name + " took longer than " + std::to_string((timeoutMs + 999) / 1000) + " s";
  } else if (done < 0) {
    why = name + ": " + std::strerror(errno);
  } else if (WIFSIGNALED(st)) {
    why = name + " stopped by " + strsignal(WTERMSIG(st));
  } else if (WEXITSTATUS(st) != 0) {
    std::string line = trim(output.substr(0, output.find('\n')));
    why = line.empty() ? name + " exit status " + std::to_string(WEXITSTATUS(st)) : line;
  } else {
    std::error_code ec;
    auto size = fs::file_size(pdf, ec);
    if (ec || size == 0) why = name + " made no PDF";
  }
  if (!why.empty() && !pdfWasThere) {
    // Half a PDF is worse than none: the .prn is the job.
    std::error_code ec;
    fs::remove(pdf, ec);
  }
  return why;
}

}  // namespace

std::string defaultPdfRenderer() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = '\0';
    fs::path beside = fs::path(self).parent_path() / "quilpen-pdf";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return "quilpen-pdf";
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
    if (s.size() > h.size() && s.compare(0, h.size(), h) == 0 && s[h.size()] == '/') return "~" + s.substr(h.size());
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
  int error = 0;
  if (!writeAll(fd_, bytes, error)) return errorFor(error);
  return 0;
}

std::string SpoolPrinter::endJob() {
  if (fd_ < 0) return {};
  ::close(fd_);
  fd_ = -1;
  lastKept_ = prn_;
  fs::path pdf = prn_;
  pdf.replace_extension(".pdf");
  std::string why = runRenderer(renderer.empty() ? defaultPdfRenderer() : renderer, prn_, pdf, renderTimeoutMs);
  if (why.empty()) {
    // The renderer makes its file with the usual modes; it is a job too.
    ::chmod(pdf.c_str(), 0600);
    lastKept_ = pdf;
    return "Printed to " + displayPath(pdf);
  }
  // The raw job is whole: say so, and why it is all there is.
  return "No PDF: " + why + "\nJob kept in " + displayPath(prn_);
}

// ------------------------------------------------------------------- file --

FilePrinter::FilePrinter(fs::path path, fs::path spoolFolder) : path_(std::move(path)), spool_(std::move(spoolFolder)) {}

FilePrinter::~FilePrinter() {
  if (fd_ >= 0) ::close(fd_);
}

int FilePrinter::write(std::string_view bytes) {
  job_.append(bytes);
  if (!failure_.empty() || bytes.empty()) return 0;
  if (fd_ < 0) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0) {
      failure_ = std::strerror(errno);
      return 0;
    }
  }
  int error = 0;
  if (!writeAll(fd_, bytes, error)) failure_ = std::strerror(error);
  return 0;
}

std::string FilePrinter::endJob() {
  jobError_ = 0;
  if (job_.empty()) return {};
  std::string job = std::move(job_);
  job_.clear();
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && failure_.empty()) failure_ = std::strerror(errno);
    fd_ = -1;
  }
  if (failure_.empty()) return "Printed to " + displayPath(path_);
  // The device failed: keep the job where the user can find it.
  std::string why = std::move(failure_);
  failure_.clear();
  jobError_ = err::DeviceFault;
  if (int e = spool_.write(job)) {
    jobError_ = e;
    return "Printer " + displayPath(path_) + " failed: " + why + "\nThe job could not be kept either";
  }
  spool_.endJob();
  return "Printer " + displayPath(path_) + " failed: " + why + "\nJob kept in " + displayPath(spool_.lastKept());
}

// ---------------------------------------------------------------- command --

CommandPrinter::CommandPrinter(std::string command, fs::path spoolFolder)
    : command_(std::move(command)), spool_(std::move(spoolFolder)) {}

CommandPrinter::~CommandPrinter() {
  if (pipe_ >= 0) ::close(pipe_);
  if (child_ > 0) {
    int status;
    waitpid(child_, &status, WNOHANG);
  }
  if (output_) std::fclose(output_);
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

  if (!output_) output_ = std::tmpfile();
  if (output_) {
    std::fflush(output_);
    if (ftruncate(fileno(output_), 0) == 0) std::rewind(output_);
  }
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
    // The command: the job on its standard input, its words to a file (never
    // over the screen), in a session of its own, with plain signal handling.
    dup2(data[0], 0);
    int out = output_ ? fileno(output_) : ::open("/dev/null", O_WRONLY);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execChild(argv, !needsShell, status[1]);
  }
  ::close(data[0]);
  ::close(status[1]);
  if (int e = execResult(status[0])) {
    // It could not be run at all.
    int st;
    waitpid(pid, &st, 0);
    ::close(data[1]);
    failure_ = std::string(argv[0]) + ": " + std::strerror(e);
    return false;
  }
  child_ = pid;
  pipe_ = data[1];
  return true;
}

void CommandPrinter::send(std::string_view bytes) {
  // A command that has stopped reading must not stop the program: SIGPIPE is
  // held back while writing, and a pipe that stays full gives up in time.
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  int flags = fcntl(pipe_, F_GETFL);
  fcntl(pipe_, F_SETFL, flags | O_NONBLOCK);
  while (!bytes.empty()) {
    ssize_t n = ::write(pipe_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd p{pipe_, POLLOUT, 0};
      if (poll(&p, 1, finishTimeoutMs) > 0) continue;
      failure_ = "it stopped reading";
      break;
    }
    if (errno == EPIPE) {
      timespec zero{0, 0};
      sigtimedwait(&pipeSignal, nullptr, &zero);
      failure_ = "it stopped reading";
    } else {
      failure_ = std::strerror(errno);
    }
    break;
  }
  fcntl(pipe_, F_SETFL, flags);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int CommandPrinter::write(std::string_view bytes) {
  job_.append(bytes);
  if (!failure_.empty() || bytes.empty()) return 0;
  if (child_ <= 0 && !start()) return 0;
  send(bytes);
  return 0;
}

std::string CommandPrinter::firstLineOfOutput() {
  if (!output_) return {};
  std::fflush(output_);
  std::rewind(output_);
  char buf[200];
  std::string line;
  if (std::fgets(buf, sizeof buf, output_)) line = trim(buf);
  return line;
}

std::string CommandPrinter::endJob() {
  jobError_ = 0;
  if (job_.empty()) return {};
  std::string job = std::move(job_);
  job_.clear();
  std::string why = std::move(failure_);
  failure_.clear();
  bool stillRunning = false;
  if (pipe_ >= 0) {
    ::close(pipe_);
    pipe_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited <= finishTimeoutMs; waited += 10) {
      done = waitpid(child_, &status, WNOHANG);
      if (done != 0) break;
      timespec tick{0, 10 * 1000 * 1000};
      nanosleep(&tick, nullptr);
    }
    if (done == 0 && !why.empty()) {
      // It stopped reading and would not finish: the job is kept instead.
      kill(child_, SIGKILL);
      waitpid(child_, &status, 0);
    } else if (done == 0) {
      stillRunning = true;
    } else if (done > 0) {
      // How the command ended says more than that it stopped reading, which
      // is all the writer sees of a command that failed before reading.
      std::string ended;
      if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        std::string said = firstLineOfOutput();
        ended = said.empty() ? "exit status " + std::to_string(WEXITSTATUS(status)) : said;
      } else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGPIPE) {
        ended = std::string("stopped by ") + strsignal(WTERMSIG(status));
      }
      if (!ended.empty()) why = ended;
    }
    child_ = -1;
  }
  if (why.empty()) {
    std::string said = stillRunning ? std::string("still running") : firstLineOfOutput();
    return "Sent to " + command_ + (said.empty() ? "" : " (" + said + ")");
  }
  jobError_ = err::DeviceFault;
  if (int e = spool_.write(job)) {
    jobError_ = e;
    return "Printer command failed: " + why + "\nThe job could not be kept either";
  }
  spool_.endJob();
  return "Printer command failed: " + why + "\nJob kept in " + displayPath(spool_.lastKept());
}

// -------------------------------------------------------------- choosing --

std::unique_ptr<PrinterPort> openPrinter(const char* setting, const fs::path& spoolFolder) {
  std::string s = setting ? trim(setting) : std::string();
  if (s.empty()) return std::make_unique<SpoolPrinter>(spoolFolder);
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
