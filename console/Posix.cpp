#include "console/Posix.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>

namespace qp::posix {

int writeAll(int fd, const void* data, size_t n, bool (*giveUp)()) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR && !(giveUp && giveUp())) continue;
      return errno;
    }
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

void execChild(char* const argv[], bool searchPath, bool newSession, int statusFd) {
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (newSession) setsid();
  if (searchPath) execvp(argv[0], argv);
  else execv(argv[0], argv);
  int e = errno;
  if (statusFd >= 0) (void)writeAll(statusFd, &e, sizeof e);
  _exit(127);
}

int execResult(int statusFd) {
  if (statusFd < 0) return 0;
  int e = 0;
  ssize_t n;
  do {
    n = ::read(statusFd, &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  ::close(statusFd);
  return n == static_cast<ssize_t>(sizeof e) ? (e ? e : ENOEXEC) : 0;
}

bool waitChild(pid_t pid, int ms, int& status) {
  if (ms < 0) {
    pid_t done;
    while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done < 0) status = -1;
    return true;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // A descriptor that becomes readable when the child ends, where the
  // kernel has them; otherwise a short sleep between looks.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      if (done < 0) status = -1;
      ended = true;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left));
    } else {
      timespec tick{0, 2 * 1000 * 1000};
      nanosleep(&tick, nullptr);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

void killChild(pid_t pid, int& status) {
  kill(-pid, SIGKILL);  // it and anything it started, when it has a session of its own
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void releaseStackBelow(size_t keepBytes) {
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (frame <= keepBytes + page) return;
  const uintptr_t end = (frame - keepBytes) & ~(page - 1);
  // How far down the mapping goes: halving steps of mincore(2), which fails
  // on addresses that nothing maps. The kernel keeps other mappings a gap
  // away from a stack that grows down, so what is mapped below the frame
  // without a break is the stack.
  constexpr uintptr_t kMost = uintptr_t{1} << 20;
  unsigned char resident[256];
  uintptr_t low = end;
  for (uintptr_t step = kMost; step >= page; step /= 2) {
    if (low < step || step / page > sizeof resident) continue;
    if (mincore(reinterpret_cast<void*>(low - step), step, resident) == 0) low -= step;
  }
  if (low < end) (void)madvise(reinterpret_cast<void*>(low), end - low, MADV_DONTNEED);
}

void giveLargeBlocksBack() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

std::string programBeside(std::string_view name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  const std::filesystem::path beside = std::filesystem::path(self).parent_path() / name;
  return access(beside.c_str(), X_OK) == 0 ? beside.string() : std::string();
}

}  // namespace qp::posix
