#pragma once
// The real program in a pseudo-terminal, its output read back through a
// terminal emulator (libvterm): screen cells with their colours, the cursor,
// and every byte the program wrote.
#include <termios.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/Palette.h"

namespace qp::e2e {

// ---- keys, as xterm sends them (TERM=xterm-256color, the terminal a test
// starts unless it names another): the function and editing keys in the
// keypad mode the program turns on, Alt+key as ESC and the key, Ctrl+key as
// its control character. A test of another terminal's keys keeps them in a
// table of its own.
inline constexpr const char* kEsc = "\033";
inline constexpr const char* kF1 = "\033OP";
inline constexpr const char* kF2 = "\033OQ";
inline constexpr const char* kF3 = "\033OR";
inline constexpr const char* kF5 = "\033[15~";
inline constexpr const char* kF6 = "\033[17~";
inline constexpr const char* kF7 = "\033[18~";
inline constexpr const char* kF8 = "\033[19~";
inline constexpr const char* kLeft = "\033OD";
inline constexpr const char* kDown = "\033OB";
inline constexpr const char* kEnd = "\033OF";
inline constexpr const char* kIns = "\033[2~";
inline constexpr const char* kDel = "\033[3~";
inline constexpr const char* kPgUp = "\033[5~";
inline constexpr const char* kPgDn = "\033[6~";
// Down and Home as a terminal outside keypad mode sends them, which the
// program reads as well.
inline constexpr const char* kDownNormal = "\033[B";
inline constexpr const char* kHomeNormal = "\033[H";
inline constexpr const char* kAltC = "\033c";
inline constexpr const char* kAltD = "\033d";
inline constexpr const char* kAltE = "\033e";
inline constexpr const char* kAltK = "\033k";
inline constexpr const char* kAltP = "\033p";
inline constexpr const char* kAltS = "\033s";
inline constexpr const char* kExport = "\x05";   // Ctrl+E
inline constexpr const char* kFind = "\x06";     // Ctrl+F
inline constexpr const char* kCut = "\x0b";      // Ctrl+K
inline constexpr const char* kReplace = "\x12";  // Ctrl+R
inline constexpr const char* kCtrlS = "\x13";    // saves, as F2 does
inline constexpr const char* kSpell = "\x14";    // Ctrl+T
inline constexpr const char* kPut = "\x15";      // Ctrl+U
inline constexpr const char* kRedo = "\x19";     // Ctrl+Y
inline constexpr const char* kUndo = "\x1a";     // Ctrl+Z

class PtyTerminal {
 public:
  PtyTerminal(int rows = 25, int cols = 80);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts the program in `folder` with TERM=`term` and these extra
  // variables ("NAME=value"). LANG is C.UTF-8 unless given.
  bool start(const std::string& term, const std::string& folder, const std::vector<std::string>& env = {});
  // Start the program with SIGHUP blocked, so that only the terminal itself
  // can tell it that it is gone.
  bool blockHangupSignal = false;
  // Output processing the terminal's driver does besides its defaults when
  // the program starts (c_oflag bits, say OLCUC), as a user's stty may set.
  tcflag_t outputModes = 0;
  // Arguments for the program, after its name.
  std::vector<std::string> args;
  // Another program to start in the terminal instead (a shell, say).
  std::string program;

  void send(std::string_view bytes);
  void signal(int sig);
  // Closes the terminal under the program, as when its window is closed.
  void hangUp();
  // Resizes the pseudo-terminal (the kernel sends SIGWINCH) and the emulator.
  void resize(int rows, int cols);

  // Reads output until `condition` holds or `ms` pass; true when it held.
  bool waitFor(const std::function<bool()>& condition, int ms = 5000);
  bool waitForText(int row, std::string_view text, int ms = 5000);
  // Reads output until the program ends; true when it did, with its status.
  bool waitExit(int& status, int ms = 5000);
  // Waits for `condition` (or the program's end) without reading a byte of
  // the program's output, as a terminal that has stopped reading.
  bool waitUnread(const std::function<bool()>& condition, int ms);
  // The program is stopped in a write(2), as it is when the terminal does
  // not read what it writes.
  bool blockedInWrite() const;
  // The program sleeps in poll(2): it has done all it had to and waits.
  bool waitingInPoll() const;
  // The program has started a process of its own (a printer command).
  bool hasChild() const;
  // Reads output until the program has done all a key asked of it: it waits
  // in poll(2) again and nothing it wrote is left unread. True when it
  // settled within `ms`.
  bool settle(int ms = 5000);
  bool exited() const { return exited_; }
  bool running() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // The terminal's modes, as the program in it set them last.
  bool modes(termios& out) const;

  // ---- the screen, rows and columns from 1
  std::string row(int r) const;             // UTF-8
  bool shows(std::string_view text) const;  // on any row
  char32_t at(int r, int c) const;          // the character of a cell
  // PC colour numbers (0..15, 0..7) from the terminal's colour index, with
  // bold counted as bright as 8-colour terminals show it; -1 for default.
  int fg(int r, int c) const;
  int bg(int r, int c) const;
  int cursorRow() const;
  int cursorCol() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool altScreen() const { return altScreen_; }
  const std::string& output() const { return output_; }
  size_t rows() const { return static_cast<size_t>(rows_); }

 private:
  static int onTermProp(VTermProp prop, VTermValue* val, void* user);
  static void onOutput(const char* s, size_t len, void* user);
  void pump(int ms);
  void reap(bool block);
  VTermScreenCell cell(int r, int c) const;

  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  int master_ = -1;
  int pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool altScreen_ = false;
  std::string output_;
  std::string stateHome_;  // XDG_STATE_HOME when the test gives none
};

// A terminal type as a test name: "xterm-256color" -> "xterm_256color".
inline std::string testName(std::string term) {
  for (char& ch : term)
    if (ch == '-') ch = '_';
  return term;
}

}  // namespace qp::e2e
