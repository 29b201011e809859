/*
 * Runs a program as the child of a pseudo-terminal and plays the terminal's part, so that tests
 * can type at it and look at its screen. Output travels from the master side through pump into
 * both the raw output_ log and the libvterm emulator, whose cells the screen queries read. Nothing
 * is read in the background: the screen advances only while a call such as waitFor, settle or send
 * pumps. The same pump notices the child's end through reap, which sets exited_ and status_ and
 * clears pid_.
 */
#include "PtyTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include "console/Utf8.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef QUILPEN_BINARY
#define QUILPEN_BINARY "build/quilpen"
#endif

namespace qp::e2e {

namespace {
using Clock = std::chrono::steady_clock;

// A terminal colour index back to the PC colour number; the PC and curses
// orders of red and blue (and of the pairs built on them) are each other's swap.
int pcColour(const VTermColor& c, bool bold) {
  // Default and RGB colours have no index and give -1, as do palette entries above 15.
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  int idx = c.indexed.idx;
  if (idx > 15) return -1;
  static const int swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Bold text in a low colour counts as bright: index 1 with bold gives 4 + 8 = 12, and index 12
  // without bold gives 1 + 8 = 9.
  int bright = (idx & 8) || bold ? 8 : 0;
  return swap[idx & 7] + bright;
}
}  // namespace

PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyTerminal::onOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &PtyTerminal::onTermProp;
  // libvterm keeps the pointer to callbacks_, which is why the table is a member and not a local.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Without this the emulator would ignore a switch to the alternate screen.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Waiting here leaves no zombie, and the wait ends because SIGKILL cannot be caught or
    // blocked.
    reap(true);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
  if (!stateHome_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(stateHome_, ec);
  }
}

bool PtyTerminal::start(const std::string& term, const std::string& folder,
                        const std::vector<std::string>& env) {
  // The child's environment is built from nothing, so the tester's own settings do not leak in,
  // apart from PATH.
  std::vector<std::string> vars = {"TERM=" + term, "HOME=" + folder};
  if (const char* path = std::getenv("PATH")) vars.push_back(std::string("PATH=") + path);
  bool haveLang = false, haveState = false;
  for (const auto& e : env) {
    haveLang = haveLang || e.rfind("LANG=", 0) == 0;
    haveState = haveState || e.rfind("XDG_STATE_HOME=", 0) == 0;
  }
  if (!haveLang) vars.push_back("LANG=C.UTF-8");
  // Recovery copies and locks in a folder of this terminal's own, so that
  // tests running side by side never meet each other's.
  if (!haveState) {
    // A second start on the same object reuses the folder, so the new run finds the state the
    // earlier one left.
    if (stateHome_.empty()) {
      std::string tmpl = "/tmp/quilpen-e2e-state-XXXXXX";
      if (mkdtemp(tmpl.data())) stateHome_ = tmpl;
    }
    vars.push_back("XDG_STATE_HOME=" + stateHome_);
  }
  vars.insert(vars.end(), env.begin(), env.end());

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // The size is handed over with the fork, so the program sees it from its first query.
  int pid = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid < 0) return false;
  if (pid == 0) {
    // _exit skips the exit handlers and stream buffers copied from the test process.
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (outputModes) {
      termios modes{};
      if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        // The other output flags act only while OPOST is on. Set before execve, the modes are in
        // place when the program first reads them.
        modes.c_oflag |= OPOST | outputModes;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      }
    }
    if (blockHangupSignal) {
      sigset_t hup;
      sigemptyset(&hup);
      sigaddset(&hup, SIGHUP);
      // A blocked signal stays blocked across execve.
      sigprocmask(SIG_BLOCK, &hup, nullptr);
    }
    // These pointers lead into the strings of vars, which must not change from here on.
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.empty() ? QUILPEN_BINARY : program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  // Non-blocking reads are what end the drain loop in pump once the terminal is empty.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      // When the terminal takes no more input, the program may itself be stuck writing output.
      // Reading some lets it move on and take the rest.
      pump(5);
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtyTerminal::modes(termios& out) const { return master_ >= 0 && tcgetattr(master_, &out) == 0; }

void PtyTerminal::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

void PtyTerminal::hangUp() {
  if (master_ >= 0) close(master_);
  // From now on pump only sleeps and reaps, and the destructor does not close the descriptor
  // twice. The program itself may still be running.
  master_ = -1;
}

void PtyTerminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes first, so that what the program draws after SIGWINCH lands on a screen of
  // the new size.
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

int PtyTerminal::onTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = val->boolean; break;
    case VTERM_PROP_CURSORSHAPE: self->cursorShape_ = val->number; break;
    case VTERM_PROP_ALTSCREEN: self->altScreen_ = val->boolean; break;
    default: break;
  }
  return 1;
}

void PtyTerminal::onOutput(const char* s, size_t len, void* user) {
  // The emulator's answers to the program's queries go back as typed input.
  // (Written directly: reading more output from inside the emulator's
  // callback would feed it while it is still parsing.)
  auto* self = static_cast<PtyTerminal*>(user);
  // The bound keeps a terminal that takes no input from hanging the test; what is left of the
  // answer after 1000 tries is dropped.
  for (int tries = 0; len > 0 && tries < 1000; ++tries) {
    ssize_t n = write(self->master_, s, len);
    if (n > 0) {
      s += n;
      len -= static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

void PtyTerminal::reap(bool block) {
  if (pid_ <= 0) return;
  int st;
  pid_t r;
  do r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  // With WNOHANG a child still running gives 0 and nothing changes. Clearing pid_ keeps later
  // signals from reaching a process that was given the same number. status_ is the raw wait
  // status, to be taken apart with WIFEXITED and its kin.
  if (r == pid_) {
    status_ = st;
    exited_ = true;
    pid_ = -1;
  }
}

void PtyTerminal::pump(int ms) {
  if (master_ >= 0) {
    pollfd fd{master_, POLLIN, 0};
    // ms limits only the wait for the first bytes; then everything available is read.
    if (poll(&fd, 1, ms) > 0) {
      char buf[8192];
      for (;;) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        output_.append(buf, static_cast<size_t>(n));
        vterm_input_write(vt_, buf, static_cast<size_t>(n));
      }
      vterm_screen_flush_damage(screen_);
    }
  } else {
    // With no terminal left, sleeping keeps the waiting loops from spinning.
    poll(nullptr, 0, ms);
  }
  reap(false);
}

bool PtyTerminal::waitFor(const std::function<bool()>& condition, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Tested before the deadline, so even a wait of 0 ms checks once. Slices of at most 20 ms let
    // conditions that do not depend on output, such as the program's end, be noticed soon.
    if (condition()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pump(static_cast<int>(left < 20 ? left : 20));
  }
}

bool PtyTerminal::waitForText(int r, std::string_view text, int ms) {
  return waitFor([&] { return row(r).find(text) != std::string::npos; }, ms);
}

bool PtyTerminal::waitExit(int& status, int ms) {
  bool done = waitFor([&] { return exited_; }, ms);
  // What was still on its way to us belongs to the run.
  for (int i = 0; i < 5; ++i) pump(1);
  // Still -1 if no end was seen in time.
  status = status_;
  return done;
}

bool PtyTerminal::waitUnread(const std::function<bool()>& condition, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    reap(false);
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    poll(nullptr, 0, 2);  // the kernel's state is not a thing we can wait on
  }
}

namespace {
// The system call a process is stopped in, or -1 (running, or gone).
long systemCall(int pid) {
  if (pid <= 0) return -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  // The file holds the word "running" for a process that is not stopped. A failed extraction
  // stores 0, a valid call number, so the stream's state decides and not the number.
  return in >> number ? number : -1;
}
}  // namespace

bool PtyTerminal::blockedInWrite() const { return systemCall(pid_) == SYS_write; }

bool PtyTerminal::settle(int ms) {
  return waitFor(
      [this] {
        // The order matters: once the program sleeps in poll it writes nothing more, so a terminal
        // found empty after that stays empty.
        if (!waitingInPoll()) return false;
        pollfd fd{master_, POLLIN, 0};
        return master_ < 0 || poll(&fd, 1, 0) == 0;
      },
      ms);
}

bool PtyTerminal::hasChild() const {
  if (pid_ <= 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  int child = 0;
  // One process number in the list is enough; an empty or unreadable list means false.
  return static_cast<bool>(in >> child);
}

bool PtyTerminal::waitingInPoll() const {
  long n = systemCall(pid_);
#ifdef SYS_poll
  if (n == SYS_poll) return true;
#endif
  // Some architectures have no poll system call, and the C library's poll uses ppoll there.
  return n == SYS_ppoll;
}

VTermScreenCell PtyTerminal::cell(int r, int c) const {
  VTermScreenCell cell{};
  // Callers count from 1, libvterm from 0: the top left cell (1, 1) is its (0, 0).
  VTermPos pos{r - 1, c - 1};
  vterm_screen_get_cell(screen_, pos, &cell);
  return cell;
}

std::string PtyTerminal::row(int r) const {
  std::string out;
  for (int c = 1; c <= cols_; ++c) {
    char32_t ch = at(r, c);
    // A cell never written holds 0 and becomes a blank, so gaps between texts keep their width.
    appendUtf8(out, ch ? ch : U' ');
  }
  return out;
}

bool PtyTerminal::shows(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

// Only the base character; combining marks in the same cell are left out.
char32_t PtyTerminal::at(int r, int c) const { return cell(r, c).chars[0]; }

int PtyTerminal::fg(int r, int c) const {
  VTermScreenCell x = cell(r, c);
  return pcColour(x.fg, x.attrs.bold);
}

int PtyTerminal::bg(int r, int c) const {
  VTermScreenCell x = cell(r, c);
  // Bold brightens the text alone, so it is not passed on for the background.
  return pcColour(x.bg, false);
}

int PtyTerminal::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyTerminal::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace qp::e2e
