// The console on a real terminal, over its terminfo description: keys are
// read with one read(2) of what poll(2) found and decoded by the
// description's own key strings (TerminalKeys); the screen model goes out
// through the ScreenWriter, only where it differs from what the terminal
// shows. Every wait sleeps in poll(2) on the terminal and on the signal
// wake-up pipe, and a look for keys that must not wait costs no system call.
#include "console/terminal/TerminalBackend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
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

#include "console/Posix.h"
#include "console/terminal/Description.h"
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

void writeAll(int fd, const std::string& s) { (void)posix::writeAll(fd, s, signals::stopRequested); }

bool startsWith(const char* s, const char* prefix) {
  return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

const char* capabilityOf(const char* name) {
  const char* s = description::string(name);
  return s ? s : "";
}

// A message with the terminal's name in it; out of line, as only a start
// that fails needs it.
[[gnu::noinline]] std::string quoted(const char* before, const char* name, const char* after) {
  std::string out = before;
  out += name;
  out += after;
  return out;
}

class Terminal final : public TerminalBackend {
 public:
  ~Terminal() override { restore(); }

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
    if (active_) writeAll(STDOUT_FILENO, bell_);
  }
  void takeTyped(std::deque<Key>& queue) override;
  void pause(int ms) override;
  void pauseUntilKey(std::deque<Key>& queue, int ms) override {
    if (active_) TerminalBackend::pauseUntilKey(queue, ms);
    else pause(ms);
  }
  bool runShell(const std::string& program) override;
  bool hangupRequested() override { return signals::stopRequested() || terminalGone_; }
  void restore() override;

 private:
  void readSize();
  void checkSize();  // and draw for that size
  // What a crash gives the terminal back, for the terminal's present size.
  void armCrashRestore();
  void takeKeys(std::deque<Key>& into, bool final);
  // Reads what poll(2) found on the terminal (`revents`); false when the
  // terminal is gone.
  bool readReady(short revents, std::deque<Key>& queue);
  void releaseHeld(std::deque<Key>& queue);
  void rawModes();
  // How long bytes that begin a key wait for the rest of it: the escape
  // delay, or for a paste under way as long as its text keeps coming.
  long long pendingDelayMs() const { return keys_.inPaste(pending_) ? PasteQuietMs : escDelayMs_; }
  static constexpr long long PasteQuietMs = 1000;
  void leaveScreen();  // colours, cursor, keypad and meta mode as the user had them
  void enterScreen();  // and back
  // What the signals asked for since the last look: a stop for the shell,
  // the terminal set up again after one, a new size.
  void actOnSignals();
  void suspend();
  void waitForEnter();

  bool active_ = false;
  int wakeFd_ = -1;
  termios userModes_{};
  bool haveUserModes_ = false;
  bool xterm_ = false;
  int rows_ = 25, cols_ = 80;  // the terminal's size
  // The size its description gives, for a terminal that cannot tell its own.
  int describedRows_ = -1, describedCols_ = -1;
  std::string enter_, leave_, bell_, cup_, csr_;
  std::string pasteOff_;      // what ends bracketed paste, where we turned it on
  std::string crashRestore_;  // all but the scrolling region
  int escDelayMs_ = 25;

  ScreenWriter writer_;
  TerminalKeys keys_;
  std::string pending_;         // bytes read that begin a key not yet whole
  long long pendingSince_ = 0;  // when they came
  // The model as last presented, for redraws: the console's own, which
  // lives as long as the program (a copy would cost 8 kB a key).
  const Screen* last_ = nullptr;

  bool tooSmall_ = false;
  std::deque<Key> held_;  // typed while the screen could not be shown
  bool terminalGone_ = false;
};

bool Terminal::start(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "the standard input and output must be a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TERM is not set: cannot tell what the terminal understands";
    return false;
  }
  // Only the character type matters here: how typed text is encoded and
  // which characters the terminal shows in one column.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = codeset && (!strcasecmp(codeset, "UTF-8") || !strcasecmp(codeset, "UTF8"));

  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) {
    error = quoted("cannot use the terminal type \"", term, "\"");
    return false;
  }
  if (!*capabilityOf("cup")) {
    error =
        quoted("the terminal type \"", term, "\" cannot place the cursor: a full-screen program needs that");
    return false;
  }
  // Flags and a wake-up pipe, so that a signal always ends a sleeping poll.
  wakeFd_ = signals::install();
  haveUserModes_ = tcgetattr(STDIN_FILENO, &userModes_) == 0;
  if (const char* d = std::getenv("ESCDELAY"); d && *d) {
    char* end = nullptr;
    long ms = std::strtol(d, &end, 10);
    if (end && !*end && ms >= 0 && ms <= 10000) escDelayMs_ = static_cast<int>(ms);
  }
  rawModes();
  active_ = true;

  xterm_ = startsWith(term, "xterm");
  // The alternate screen and the keys' application mode (the strings the
  // description gives for the keys are the ones sent in that mode); xterm
  // is asked for Esc + letter on Alt, as every other terminal sends it.
  enter_ = capabilityOf("smcup");
  enter_ += capabilityOf("smkx");
  if (xterm_) enter_ += "\033[?1036h";
  leave_ = xterm_ ? "\033[?1036l" : "";
  // A paste comes bracketed while we have the screen, so that it is read
  // as text: by the description's strings, else those of the terminals
  // known to bracket (the xterm family, tmux, screen, VTE).
  std::string pasteOn = capabilityOf("BE"), pasteOff = capabilityOf("BD");
  std::string pasteStart = capabilityOf("PS"), pasteEnd = capabilityOf("PE");
  if (pasteOn.empty() && (xterm_ || startsWith(term, "tmux") || startsWith(term, "screen") ||
                          startsWith(term, "vte") || startsWith(term, "gnome"))) {
    pasteOn = "\033[?2004h";
    pasteOff = "\033[?2004l";
  }
  if (!pasteOn.empty() && !pasteOff.empty()) {
    if (pasteStart.empty() || pasteEnd.empty()) {
      pasteStart = "\033[200~";
      pasteEnd = "\033[201~";
    }
    enter_ += pasteOn;
    leave_ += pasteOff;
    pasteOff_ = pasteOff;
    keys_.bindPaste(pasteStart, pasteEnd);
  }
  leave_ += capabilityOf("rmkx");
  leave_ += capabilityOf("rmcup");
  bell_ = *capabilityOf("bel") ? capabilityOf("bel") : "\a";
  cup_ = capabilityOf("cup");
  writer_.setUp(utf8);
  keys_.bind(utf8);
  describedRows_ = description::number("lines");
  describedCols_ = description::number("cols");
  // Sent with the first screen, in the same write; with the scrolling region
  // that a program before us may have left set back to the whole screen.
  readSize();
  writer_.append(enter_);
  csr_ = capabilityOf("csr");
  if (!csr_.empty()) writer_.append(tiparm(csr_.c_str(), 0, rows_ - 1));

  crashRestore_ = writer_.restoreBytes();
  if (xterm_) crashRestore_ += "\033[?1036l";
  crashRestore_ += pasteOff_;
  crashRestore_ += "\r\n";
  armCrashRestore();
  if (tooSmall_) checkSize();  // says so at once
  // Every string and number the session uses is copied by now, and tiparm
  // needs only the string it is given: the loaded description goes back to
  // the heap before the document takes its place.
  del_curterm(cur_term);
  // The description's reader ran deep in the stack; nothing at start-up
  // goes that deep again.
  posix::releaseStackBelow(8192);
  return true;
}

void Terminal::rawModes() {
  if (!haveUserModes_) return;
  // Every key as it is typed, Ctrl+C, Ctrl+S and Ctrl+Z included, and Enter
  // as a carriage return; output goes out byte for byte as the writer made
  // it (it sends the carriage returns it needs), which also spares the
  // driver a look at every byte of every write.
  termios t = userModes_;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void Terminal::readSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
  } else {
    if (describedRows_ > 0) rows_ = describedRows_;
    if (describedCols_ > 0) cols_ = describedCols_;
  }
  tooSmall_ = rows_ < Screen::Rows || cols_ < Screen::Cols;
}

void Terminal::armCrashRestore() {
  // The writer keeps a scrolling region set while line insertions use it.
  std::string crash = csr_.empty() ? std::string() : std::string(tiparm(csr_.c_str(), 0, rows_ - 1));
  crash += crashRestore_;
  signals::setCrashRestore(crash, haveUserModes_ ? &userModes_ : nullptr);
}

void Terminal::checkSize() {
  readSize();
  armCrashRestore();
  writer_.invalidate();
  if (tooSmall_) writer_.drawTooSmall(rows_, cols_);
  else if (last_) writer_.draw(*last_, rows_, cols_);
  if (tooSmall_ || last_) writer_.flush();
}

void Terminal::present(const Screen& screen) {
  if (!active_) return;
  last_ = &screen;
  if (tooSmall_) return;
  writer_.draw(screen, rows_, cols_);
  writer_.flush();
}

void Terminal::takeKeys(std::deque<Key>& into, bool final) {
  size_t used = keys_.decode(pending_, final, into);
  pending_.erase(0, used);
}

void Terminal::releaseHeld(std::deque<Key>& queue) {
  while (!held_.empty()) {
    queue.push_back(held_.front());
    held_.pop_front();
  }
}

void Terminal::readKeys(std::deque<Key>& queue, long long deadlineMs) {
  if (!active_) return;
  for (;;) {
    actOnSignals();
    if (hangupRequested()) return;
    long long now = monotonicMs();
    // An Esc (or the start of a key) that nothing has followed for the
    // escape delay stands alone.
    if (!pending_.empty() && now - pendingSince_ >= pendingDelayMs())
      takeKeys(tooSmall_ ? held_ : queue, true);
    if (!tooSmall_) releaseHeld(queue);
    if (!queue.empty()) return;

    // Asked not to wait: only what was read before counts, and looking
    // costs no system call (the next wait reads what came meanwhile).
    long long wait = -1;
    if (deadlineMs >= 0) {
      wait = deadlineMs - now;
      if (wait <= 0) return;
    }
    if (!pending_.empty()) {
      long long rest = pendingSince_ + pendingDelayMs() - now;
      if (wait < 0 || rest < wait) wait = rest < 0 ? 0 : rest;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int r = poll(fds, wakeFd_ >= 0 ? 2 : 1, wait > INT_MAX ? INT_MAX : static_cast<int>(wait));
    if (r < 0) {
      if (errno == EINTR) continue;
      terminalGone_ = true;
      return;
    }
    if (r == 0) continue;
    if (wakeFd_ >= 0 && (fds[1].revents & POLLIN)) signals::drainWakeups();
    if (!readReady(fds[0].revents, queue)) return;
    if (!tooSmall_) releaseHeld(queue);
    if (!queue.empty()) return;
  }
}

bool Terminal::readReady(short revents, std::deque<Key>& queue) {
  if (revents & POLLIN) {
    char buf[4096];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      pending_.append(buf, static_cast<size_t>(n));
      takeKeys(tooSmall_ ? held_ : queue, false);
      // What is left waits for the rest of its key, from now on.
      if (!pending_.empty()) pendingSince_ = monotonicMs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // Readable, yet nothing comes: the terminal is gone (a closed
      // pseudo-terminal reads as end of file, or fails, for ever).
      terminalGone_ = true;
      return false;
    }
  } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    terminalGone_ = true;
    return false;
  }
  return true;
}

void Terminal::takeTyped(std::deque<Key>& queue) {
  if (!active_ || terminalGone_) return;
  // A few reads at most: keys that go on coming are not "so far".
  for (int i = 0; i < 4; ++i) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !readReady(fd.revents, queue)) break;
  }
  if (!tooSmall_) releaseHeld(queue);
}

void Terminal::pause(int ms) {
  long long deadline = monotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    actOnSignals();
    if (hangupRequested()) return;
    long long wait = deadline - monotonicMs();
    if (wait <= 0) return;
    pollfd fd{wakeFd_, POLLIN, 0};
    if (poll(&fd, wakeFd_ >= 0 ? 1 : 0, wait > INT_MAX ? INT_MAX : static_cast<int>(wait)) > 0)
      signals::drainWakeups();
  }
}

void Terminal::leaveScreen() {
  writer_.leave();
  // The cursor to the bottom row, where the user's shell goes on when the
  // terminal has no second screen.
  writer_.append(tiparm(cup_.c_str(), rows_ - 1, 0));
  writer_.append(leave_);
  writer_.flush();
  // When we stop the terminal may not be reading: waiting for the output to
  // drain would wait for ever, so the modes go back at once.
  if (haveUserModes_) tcsetattr(STDIN_FILENO, signals::stopRequested() ? TCSANOW : TCSADRAIN, &userModes_);
}

void Terminal::enterScreen() {
  rawModes();
  // Whatever ran meanwhile is on the screen now: we take the alternate
  // screen back and everything is painted anew.
  writer_.append(enter_);
  checkSize();
}

void Terminal::actOnSignals() {
  if (signals::takeSuspend()) suspend();
  if (signals::takeContinue()) {
    // Stopped by SIGSTOP, or continued after a SIGTTOU: the shell that
    // had the terminal meanwhile left it in its own modes.
    signals::takeResize();
    if (active_) enterScreen();
  } else if (signals::takeResize()) {
    checkSize();
  }
}

void Terminal::suspend() {
  // The terminal goes back to the user as it was, the shell takes over,
  // and at fg everything is set up and painted anew.
  if (active_) leaveScreen();
  signals::stopProcess();
  signals::takeContinue();
  signals::takeResize();
  if (active_) enterScreen();
}

void Terminal::waitForEnter() {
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

bool Terminal::runShell(const std::string& program) {
  if (!active_) return false;
  leaveScreen();
  // The program runs on the terminal's normal screen, which shows what we
  // showed last (the cleared screen with the hint on how to come back, in
  // its colours); the program starts on the row below our cursor's, in the
  // terminal's plain colours.
  if (last_ && !tooSmall_) {
    writer_.draw(*last_, rows_, cols_);
    writer_.leave();
    writer_.flush();
    int row = last_->cursorRow < Screen::Rows ? last_->cursorRow : Screen::Rows - 1;
    writeAll(STDOUT_FILENO, tiparm(cup_.c_str(), row, 0));
  } else if (last_) {
    writeAll(STDOUT_FILENO, writer_.plainText(*last_, last_->cursorRow));
  }
  std::fflush(stderr);

  // The child tells us through this pipe when it cannot run the program.
  int report[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = fork();
  if (pid == 0) {
    // The program gets the signals as a program started from a shell would,
    // and stays in the terminal's session.
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix::execChild(argv, true, false, report[1]);
  }
  int execError = 0;
  if (report[1] >= 0) close(report[1]);
  if (pid < 0) {
    execError = errno;
    if (report[0] >= 0) close(report[0]);
  } else {
    execError = posix::execResult(report[0]);
    int status;
    posix::waitChild(pid, -1, status);
  }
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

void Terminal::restore() {
  if (!active_) return;
  active_ = false;
  // When we stop, what the terminal does not take at once it does not get
  // (the writer gives up on a pending stop).
  leaveScreen();
  signals::disarmCrashRestore();
}

}  // namespace

std::unique_ptr<TerminalBackend> TerminalBackend::open(std::string& error) {
  auto t = std::make_unique<Terminal>();
  if (!t->start(error)) return nullptr;
  return t;
}

}  // namespace qp
