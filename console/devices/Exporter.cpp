/*
 * Runs the export program either in place of the current process or as a child fed over pipes.
 * Both ways find the program with exporterProgram and build its arguments with argvOf. The child's
 * run goes through fork, one poll loop that writes the document while it collects error output,
 * and a wait, all on a single time budget. The outcome comes back as one message, empty on
 * success.
 */
#include "console/devices/Exporter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "console/Posix.h"

namespace qp {

namespace {

constexpr const char* Name = "quilpen-export";

// The pointers lead into the callers' own strings, so those must stay alive and unchanged until
// the exec; this is why callers pass local copies. The closing null marks the end of the list for
// exec.
std::vector<char*> argvOf(std::string& program, std::vector<std::string>& args) {
  std::vector<char*> argv{program.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

std::string firstLine(const std::string& s) {
  std::string line = s.substr(0, s.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

std::string exporterProgram() {
  std::string beside = posix::programBeside(Name);
  return beside.empty() ? Name : beside;
}

int execExporter(const std::string& name, const std::vector<std::string>& args) {
  // The file that is run and the name it sees as argv[0] are separate here, so its messages can
  // carry the caller's name.
  std::string program = exporterProgram(), shown = name;
  std::vector<std::string> rest = args;
  std::vector<char*> argv = argvOf(shown, rest);
  if (program.find('/') != std::string::npos) execv(program.c_str(), argv.data());
  else execvp(program.c_str(), argv.data());
  return errno;
}

std::string runExporter(const std::vector<std::string>& args, const std::string& input, int timeoutMs) {
  std::string program = exporterProgram();
  std::vector<std::string> rest = args;
  std::vector<char*> argv = argvOf(program, rest);
  // In each pair [0] is read and [1] written. Close-on-exec keeps stray ends out of the exporter,
  // while the dup2 copies on 0, 1 and 2 survive the exec.
  int in[2], said[2], status[2];
  if (pipe2(in, O_CLOEXEC) != 0) return std::strerror(errno);
  if (pipe2(said, O_CLOEXEC) != 0) {
    // Saved first, since close may change errno.
    const int e = errno;
    ::close(in[0]);
    ::close(in[1]);
    return std::strerror(e);
  }
  if (pipe2(status, O_CLOEXEC) != 0) {
    const int e = errno;
    for (int fd : {in[0], in[1], said[0], said[1]}) ::close(fd);
    return std::strerror(e);
  }
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    for (int fd : {in[0], in[1], said[0], said[1], status[0], status[1]}) ::close(fd);
    return std::strerror(e);
  }
  if (pid == 0) {
    // The document in, what it says out; nothing from or onto the terminal.
    dup2(in[0], 0);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    dup2(said[1], 2);
    posix::execChild(argv.data(), program.find('/') == std::string::npos, true, status[1]);
  }
  ::close(in[0]);
  ::close(said[1]);
  ::close(status[1]);
  // The child's ends had to be closed here first: with said[1] still open in this process, the
  // loop below would never see the end of the output.
  const int execError = posix::execResult(status[0]);

  // The document written while what it says is read, so that neither side
  // waits on a full pipe; a reader that went away is an EPIPE here, not a
  // signal that ends the editor.
  sigset_t pipeSignal, before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  // POLLOUT promises only some room, so a blocking write of the whole rest could hang past the
  // deadline.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Never below 0, because poll takes a negative timeout as no limit.
  auto left = [&] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, ms));
  };
  std::string output;
  size_t sent = 0;
  int writeFd = in[1];
  if (input.empty()) {
    ::close(writeFd);
    writeFd = -1;
  }
  bool timedOut = false;
  int readFd = said[0];
  while (readFd >= 0 || writeFd >= 0) {
    pollfd fds[2];
    nfds_t n = 0;
    if (readFd >= 0) fds[n++] = {readFd, POLLIN, 0};
    if (writeFd >= 0) fds[n++] = {writeFd, POLLOUT, 0};
    const int ready = poll(fds, n, left());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Zero means the time ran out; a negative result is a failed poll, after which the child is
      // still waited for.
      timedOut = ready == 0;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == readFd) {
        char buf[512];
        const ssize_t got = ::read(readFd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          ::close(readFd);
          readFd = -1;
        } else if (output.size() < 1000) {
          // The size is tested before the append, so output may reach 999 + 512 = 1511 bytes.
          // Anything later is read and dropped, which keeps the pipe from filling.
          output.append(buf, static_cast<size_t>(got));
        }
      } else {
        const ssize_t put = ::write(writeFd, input.data() + sent, input.size() - sent);
        if (put > 0) sent += static_cast<size_t>(put);
        // A full pipe or an interruption leaves the pipe open for another round. Other errors give
        // up on the input but not on reading the reply; after the last byte, closing tells the
        // exporter the document is complete.
        if ((put < 0 && errno != EINTR && errno != EAGAIN) || sent == input.size()) {
          ::close(writeFd);
          writeFd = -1;
        }
      }
    }
  }
  if (writeFd >= 0) ::close(writeFd);
  if (readFd >= 0) ::close(readFd);
  sigset_t pending;
  sigpending(&pending);
  // Must come before the old mask returns, or the pending signal would be delivered then. If the
  // caller already had SIGPIPE blocked, it is left pending.
  if (sigismember(&pending, SIGPIPE) && !sigismember(&before, SIGPIPE)) {
    int sig = 0;
    sigwait(&pipeSignal, &sig);  // the EPIPE said it; the signal is not for the editor
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  int st = 0;
  if (!timedOut && !posix::waitChild(pid, left(), st)) timedOut = true;
  if (timedOut) posix::killChild(pid, st);
  const std::string said1 = firstLine(output);
  // Tested first: when the exec failed, the child's exit status says nothing about the exporter.
  if (execError)
    return execError == ENOENT ? std::string(Name) + " not found"
                               : Name + std::string(": ") + std::strerror(execError);
  // Rounded up to whole seconds: 1500 ms gives 2499 / 1000, shown as 2 s.
  if (timedOut)
    return std::string(Name) + " took longer than " + std::to_string((timeoutMs + 999) / 1000) + " s";
  // -1 stands for no status at all, so it is sorted out before the macros take st apart.
  if (st == -1) return std::string(Name) + ": " + std::strerror(ECHILD);
  if (WIFSIGNALED(st)) return std::string(Name) + " stopped by " + strsignal(WTERMSIG(st));
  if (WEXITSTATUS(st) != 0)
    return said1.empty() ? std::string(Name) + " exit status " + std::to_string(WEXITSTATUS(st)) : said1;
  return {};
}

}  // namespace qp
