#include "console/terminal/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/Posix.h"

namespace qp::signals {

namespace {
volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gResize = 0;
volatile sig_atomic_t gSuspend = 0;
volatile sig_atomic_t gContinue = 0;
int gWakeRead = -1, gWakeWrite = -1;
// A second, non-blocking opening of the terminal: once a stop is asked for,
// it takes the place of the standard output (and of the standard error when
// that is the same terminal), so that no write can wait any longer on a
// terminal that does not read. The shell's own opening is left as it was.
int gQuietFd = -1;
bool gQuietErr = false;

// What the crash handler needs, kept where a handler may read it.
volatile sig_atomic_t gCrashArmed = 0;
char gRestoreBytes[512];
size_t gRestoreLen = 0;
termios gModes;
bool gHaveModes = false;
alignas(16) char gAltStack[64 * 1024];

void wake() {
  if (gWakeWrite >= 0) {
    char c = 1;
    ssize_t r = write(gWakeWrite, &c, 1);  // a full pipe already wakes the poll
    (void)r;
  }
}

void onStop(int) {
  int saved = errno;
  gStop = 1;
  if (gQuietFd >= 0) {
    dup2(gQuietFd, STDOUT_FILENO);
    if (gQuietErr) dup2(gQuietFd, STDERR_FILENO);
  }
  wake();
  errno = saved;
}

void openQuietOutput() {
  if (gQuietFd >= 0) return;
  // ttyname_r: ttyname would keep a 4 kB buffer of its own for the session.
  char name[256];
  if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return;
  gQuietFd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat out, err;
  gQuietErr = gQuietFd >= 0 && fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 &&
              S_ISCHR(err.st_mode) && err.st_rdev == out.st_rdev;
}

void onResize(int) {
  int saved = errno;
  gResize = 1;
  wake();
  errno = saved;
}

void onSuspend(int) {
  int saved = errno;
  gSuspend = 1;
  wake();
  errno = saved;
}

void onContinue(int) {
  int saved = errno;
  gContinue = 1;
  wake();
  errno = saved;
}

void onCrash(int sig) {
  // Only async-signal-safe calls from here on: the program's state is suspect.
  if (gCrashArmed) {
    gCrashArmed = 0;
    (void)posix::writeAll(STDOUT_FILENO, gRestoreBytes, gRestoreLen);
    if (gHaveModes) tcsetattr(STDIN_FILENO, TCSANOW, &gModes);
    static const char msg[] = "quilpen: stopped by a fatal error; the terminal has been restored\n";
    (void)posix::writeAll(STDERR_FILENO, msg, sizeof msg - 1);
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once this handler returns
}

void handle(int sig, void (*fn)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;  // never SA_RESTART: a signal must end a sleeping poll
  sigaction(sig, &sa, nullptr);
}
}  // namespace

int install() {
  if (gWakeRead < 0) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      gWakeRead = fds[0];
      gWakeWrite = fds[1];
    }
  }
  openQuietOutput();
  handle(SIGHUP, onStop, 0);
  handle(SIGTERM, onStop, 0);
  // In raw mode Ctrl+C is an ordinary key; a SIGINT comes from outside and
  // asks the program to stop like SIGTERM does.
  handle(SIGINT, onStop, 0);
  handle(SIGWINCH, onResize, 0);
  // A stop asked for from outside: the terminal goes back to the user first.
  handle(SIGTSTP, onSuspend, 0);
  // Back from a stop: the terminal's modes and what it shows are not ours
  // any more, so it is set up and painted anew.
  handle(SIGCONT, onContinue, 0);

  stack_t ss;
  std::memset(&ss, 0, sizeof ss);
  ss.ss_sp = gAltStack;
  ss.ss_size = sizeof gAltStack;
  sigaltstack(&ss, nullptr);  // so that a stack overflow still restores the terminal
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) handle(sig, onCrash, SA_ONSTACK | SA_RESETHAND);
  return gWakeRead;
}

bool stopRequested() { return gStop != 0; }

bool takeResize() {
  if (!gResize) return false;
  gResize = 0;
  return true;
}

bool takeSuspend() {
  if (!gSuspend) return false;
  gSuspend = 0;
  return true;
}

bool takeContinue() {
  if (!gContinue) return false;
  gContinue = 0;
  return true;
}

void stopProcess() {
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stopped here, until SIGCONT
  handle(SIGTSTP, onSuspend, 0);
}

void drainWakeups() {
  if (gWakeRead < 0) return;
  char buf[64];
  while (read(gWakeRead, buf, sizeof buf) > 0) {
  }
}

void setCrashRestore(const std::string& bytes, const termios* modes) {
  gCrashArmed = 0;
  gRestoreLen = bytes.size() < sizeof gRestoreBytes ? bytes.size() : sizeof gRestoreBytes;
  std::memcpy(gRestoreBytes, bytes.data(), gRestoreLen);
  gHaveModes = modes != nullptr;
  if (modes) gModes = *modes;
  gCrashArmed = 1;
}

void disarmCrashRestore() { gCrashArmed = 0; }

}  // namespace qp::signals
