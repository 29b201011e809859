#pragma once
// The terminal backend's signals. Handlers only set flags and write one byte
// to a pipe, so that a sleeping poll wakes at once; the backend acts on the
// flags between two steps of the program. Crash signals are the exception:
// they put the terminal back with async-signal-safe calls and die as before.
#include <termios.h>

#include <string>

namespace qp::signals {

// Installs the handlers. Returns the read end of the wake-up pipe, or -1.
int install();

// SIGHUP, SIGTERM or SIGINT has arrived. From then on the terminal is
// written without waiting: what it does not take at once is dropped.
bool stopRequested();
// SIGWINCH has arrived since the last call (clears the flag).
bool takeResize();
// SIGTSTP has arrived (from outside: in raw mode Ctrl+Z is a key) since
// the last call (clears the flag).
bool takeSuspend();
// SIGCONT has arrived since the last call (clears the flag): the process
// was stopped (SIGTSTP, or SIGSTOP, which nobody can catch) and whoever
// had the terminal meanwhile may have set it up as it pleased.
bool takeContinue();
// Stops the process as SIGTSTP does by default, and returns once it is
// continued (at once when there is nobody to continue it: an orphaned
// process group is not stopped).
void stopProcess();
// Empties the wake-up pipe.
void drainWakeups();

// What a crash handler writes to the terminal and the terminal modes it puts
// back. Both are copied into static storage; `armed` false disarms.
void setCrashRestore(const std::string& bytes, const termios* modes);
void disarmCrashRestore();

}  // namespace qp::signals
