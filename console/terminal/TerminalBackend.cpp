// The console on a real terminal. curses reads the terminal's description
// and decodes the keys (get_wch); the screen model goes out through the
// ScreenWriter, only where it differs from what the terminal shows. Every
// wait sleeps in poll(2) on the terminal and on the signal wake-up pipe.
#include "console/terminal/TerminalBackend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/terminal/ScreenWriter.h"
#include "console/terminal/Signals.h"
#include "console/terminal/TerminalKeys.h"

namespace qp {

namespace {

long long monotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void writeAll(int fd, const std::string& s) {
  const char* p = s.data();
  size_t n = s.size();
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR && !signals::stopRequested()) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

bool startsWith(const char* s, const char* prefix) { return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

class CursesTerminal final : public TerminalBackend {
 public:
  ~CursesTerminal() override { restore(); }

  bool start(std::string& error);

  void readKeys(std::deque<Key>& queue, long long deadlineMs) override;
  long long nowMs() override { return monotonicMs(); }
  // Both from the one wall clock: time(2) may read a coarser copy of it that
  // lags by a tick, which would show the second just gone for a whole second
  // after waking on the tick.
  int wallMsWithinSecond() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int>(ts.tv_nsec / 1000000);
  }
  std::tm localTime() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm out{};
    localtime_r(&ts.tv_sec, &out);
    return out;
  }
  void present(const Screen& screen) override;
  void beep(int, int) override {
    if (active_) ::beep();
  }
  void pause(int ms) override;
  bool runShell(const std::string& program) override;
  bool hangupRequested() override { return signals::stopRequested() || terminalGone_; }
  void restore() override;

 private:
  void checkSize();
  void serviceSignals();
  int drain(std::deque<Key>& into);
  void releaseHeld(std::deque<Key>& queue);
  void leaveScreen();  // curses off; colours, cursor and meta mode as the user had them
  void enterScreen();  // and back
  void waitForEnter();

  bool active_ = false;
  SCREEN* screen_ = nullptr;
  int wakeFd_ = -1;
  termios userModes_{};
  bool haveUserModes_ = false;
  bool xterm_ = false;

  ScreenWriter writer_;
  TerminalKeys keys_;
  Screen last_;  // the model as last presented, for redraws
  bool haveLast_ = false;

  bool tooSmall_ = false;
  std::deque<Key> held_;  // typed while the screen could not be shown
  bool terminalGone_ = false;
  int emptyWakes_ = 0;
};

bool CursesTerminal::start(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "the standard input and output must be a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TERM is not set: cannot tell what the terminal understands";
    return false;
  }
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset && (!strcasecmp(codeset, "UTF-8") || !strcasecmp(codeset, "UTF8"));

  // Flags and a wake-up pipe before curses starts, so that curses keeps its
  // hands off SIGTERM and SIGWINCH and a signal always ends a sleeping poll.
  wakeFd_ = signals::install();
  haveUserModes_ = tcgetattr(STDIN_FILENO, &userModes_) == 0;
  if (!std::getenv("ESCDELAY")) set_escdelay(25);
  use_tioctl(TRUE);

  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) {
    error = std::string("cannot use the terminal type \"") + term + "\"";
    return false;
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  if (!cup || cup == reinterpret_cast<const char*>(-1)) {
    endwin();
    error = std::string("the terminal type \"") + term + "\" cannot place the cursor: a full-screen program needs that";
    return false;
  }
  active_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  wtimeout(stdscr, 0);
  // curses clears the screen once here and is never asked to draw again;
  // with nothing changed in its window, get_wch will not draw either.
  refresh();

  xterm_ = startsWith(term, "xterm");
  writer_.setUp(utf8);
  keys_.bind();

  // Ask xterm for Esc + letter on Alt, as every other terminal sends it.
  if (xterm_) writeAll(STDOUT_FILENO, "\033[?1036h");
  std::string crash = writer_.restoreBytes();
  if (xterm_) crash += "\033[?1036l";
  crash += "\r\n";
  signals::setCrashRestore(crash, haveUserModes_ ? &userModes_ : nullptr);

  checkSize();
  return true;
}

void CursesTerminal::checkSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
      (ws.ws_row != LINES || ws.ws_col != COLS)) {
    resizeterm(ws.ws_row, ws.ws_col);
    // Let curses settle its window now, or the next get_wch would redraw it
    // over ours.
    refresh();
  }
  writer_.invalidate();
  tooSmall_ = LINES < Screen::Rows || COLS < Screen::Cols;
  if (tooSmall_) writer_.drawTooSmall(LINES, COLS);
  else if (haveLast_) writer_.draw(last_, LINES, COLS);
  writer_.flush();
}

void CursesTerminal::serviceSignals() {
  signals::drainWakeups();
  if (active_ && signals::takeResize()) checkSize();
}

void CursesTerminal::present(const Screen& screen) {
  if (!active_) return;
  last_ = screen;
  haveLast_ = true;
  if (tooSmall_) return;
  writer_.draw(screen, LINES, COLS);
  writer_.flush();
}

int CursesTerminal::drain(std::deque<Key>& into) {
  int got = 0;
  for (;;) {
    wint_t wc = 0;
    int rc = wget_wch(stdscr, &wc);
    if (rc == ERR) break;
    ++got;
    keys_.decode(rc, wc, into);
  }
  return got;
}

void CursesTerminal::releaseHeld(std::deque<Key>& queue) {
  while (!held_.empty()) {
    queue.push_back(held_.front());
    held_.pop_front();
  }
}

void CursesTerminal::readKeys(std::deque<Key>& queue, long long deadlineMs) {
  if (!active_) return;
  for (;;) {
    serviceSignals();
    if (hangupRequested()) return;
    // Curses keeps bytes of its own: take those before asking the terminal.
    int got = drain(tooSmall_ ? held_ : queue);
    if (got > 0) emptyWakes_ = 0;
    if (!tooSmall_) releaseHeld(queue);
    if (!queue.empty()) return;

    long long wait = -1;
    if (deadlineMs >= 0) {
      wait = deadlineMs - monotonicMs();
      if (wait <= 0) return;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int r = poll(fds, wakeFd_ >= 0 ? 2 : 1, wait > INT_MAX ? INT_MAX : static_cast<int>(wait));
    if (r < 0) {
      if (errno == EINTR) continue;
      terminalGone_ = true;
      return;
    }
    if (r == 0) continue;
    if (fds[0].revents & POLLIN) {
      got = drain(tooSmall_ ? held_ : queue);
      // Readable, yet nothing comes, again and again: the terminal is gone
      // (a closed pseudo-terminal reads as end of file for ever).
      if (got == 0) {
        if (++emptyWakes_ >= 8) terminalGone_ = true;
      } else {
        emptyWakes_ = 0;
      }
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) terminalGone_ = true;
    if (!tooSmall_) releaseHeld(queue);
    if (!queue.empty()) return;
  }
}

void CursesTerminal::pause(int ms) {
  long long deadline = monotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    serviceSignals();
    if (hangupRequested()) return;
    long long wait = deadline - monotonicMs();
    if (wait <= 0) return;
    pollfd fd{wakeFd_, POLLIN, 0};
    poll(&fd, wakeFd_ >= 0 ? 1 : 0, wait > INT_MAX ? INT_MAX : static_cast<int>(wait));
  }
}

void CursesTerminal::leaveScreen() {
  writer_.leave();
  writer_.flush();
  if (xterm_) writeAll(STDOUT_FILENO, "\033[?1036l");
  endwin();
}

void CursesTerminal::enterScreen() {
  reset_prog_mode();
  // Whatever ran meanwhile is on the screen now: curses takes the alternate
  // screen back and clears it, and everything is painted anew.
  clearok(curscr, TRUE);
  refresh();
  if (xterm_) writeAll(STDOUT_FILENO, "\033[?1036h");
  checkSize();
}

void CursesTerminal::waitForEnter() {
  // The terminal is in its normal mode here: a line is read as typed.
  char c;
  for (;;) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int r = poll(&fd, 1, -1);
    if (r < 0 && errno == EINTR) {
      if (signals::stopRequested()) return;
      continue;
    }
    if (r <= 0) return;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      terminalGone_ = true;
      return;
    }
    if (c == '\n' || c == '\r') return;
  }
}

bool CursesTerminal::runShell(const std::string& program) {
  if (!active_) return false;
  def_prog_mode();
  leaveScreen();
  // The program runs on the terminal's normal screen, which shows what we
  // showed last (the cleared screen with the hint on how to come back, in
  // its colours); the program starts on the row below our cursor's, in the
  // terminal's plain colours.
  if (haveLast_ && !tooSmall_) {
    writer_.draw(last_, LINES, COLS);
    writer_.leave();
    writer_.flush();
    int row = last_.cursorRow < Screen::Rows ? last_.cursorRow : Screen::Rows - 1;
    const char* cup = tigetstr(const_cast<char*>("cup"));
    if (cup && cup != reinterpret_cast<const char*>(-1)) writeAll(STDOUT_FILENO, tiparm(cup, row, 0));
  } else if (haveLast_) {
    writeAll(STDOUT_FILENO, writer_.plainText(last_, last_.cursorRow));
  }
  std::fflush(stdout);
  std::fflush(stderr);

  // The child tells us through this pipe when it cannot run the program.
  int report[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
  struct sigaction ignore {}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = fork();
  if (pid == 0) {
    // The program gets the signals as a program started from a shell would.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTOU, SIGTTIN, SIGPIPE})
      signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execvp(argv[0], argv);
    int e = errno;
    if (report[1] >= 0) {
      ssize_t w = write(report[1], &e, sizeof e);
      (void)w;
    }
    _exit(127);
  }
  int execError = 0;
  if (report[1] >= 0) close(report[1]);
  if (pid < 0) {
    execError = errno;
  } else {
    if (report[0] >= 0) {
      ssize_t n;
      do n = read(report[0], &execError, sizeof execError);
      while (n < 0 && errno == EINTR);
      if (n != static_cast<ssize_t>(sizeof execError)) execError = 0;
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (report[0] >= 0) close(report[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);

  // The program may have made itself the terminal's foreground group; take
  // the terminal back, or every read would stop us.
  struct sigaction oldTtou {};
  sigaction(SIGTTOU, &ignore, &oldTtou);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigaction(SIGTTOU, &oldTtou, nullptr);

  if (execError) {
    std::string msg = "\r\nquilpen: cannot run " + program + ": " + std::strerror(execError) +
                      "\r\nPress Enter to return to Quilpen.";
    writeAll(STDOUT_FILENO, msg);
    waitForEnter();
  }
  enterScreen();
  return execError == 0;
}

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  if (signals::stopRequested()) {
    // We stop, perhaps because the terminal does not read: curses would wait
    // for it to take its last bytes. What it takes at once is what it gets.
    std::string bytes = writer_.restoreBytes();
    if (xterm_) bytes += "\033[?1036l";
    writeAll(STDOUT_FILENO, bytes);
  } else if (!isendwin()) {
    leaveScreen();
  }
  signals::disarmCrashRestore();
  // Waiting for the output to drain would wait for ever on a terminal that
  // does not read; when we stop, the modes go back at once.
  if (haveUserModes_) tcsetattr(STDIN_FILENO, signals::stopRequested() ? TCSANOW : TCSADRAIN, &userModes_);
}

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  auto t = std::make_unique<CursesTerminal>();
  if (!t->start(error)) return nullptr;
  return t;
}

}  // namespace qp
