#pragma once
// The few POSIX habits every part of the console shares, written once: a
// write that goes on after a signal interrupts it, and a child process that
// reports a failed exec through a pipe and is waited for with a time limit.
// Only console/ touches file descriptors and processes; the rest of the
// program asks the console's devices.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qp::posix {

// Writes all `n` bytes to `fd`, again after each interruption by a signal,
// unless `giveUp` (asked after an interruption) says to stop. Returns 0 once
// every byte is written, else the errno of the write that failed (EINTR when
// it gave up, EIO for a write that took nothing). Only async-signal-safe
// calls: a signal handler may use it.
int writeAll(int fd, const void* data, size_t n, bool (*giveUp)() = nullptr);

inline int writeAll(int fd, std::string_view bytes, bool (*giveUp)() = nullptr) {
  return writeAll(fd, bytes.data(), bytes.size(), giveUp);
}

// In a forked child: signals back to their defaults and none blocked, a
// session of its own when asked (so that a key that interrupts the editor
// does not reach it), then the program, looked up on PATH when asked. When
// it cannot be run, its errno goes to `statusFd` (close-on-exec, so nothing
// comes when the exec worked) and the child ends with status 127.
[[noreturn]] void execChild(char* const argv[], bool searchPath, bool newSession, int statusFd);

// In the parent: the errno the child sent through `statusFd`, which is then
// closed; 0 when the exec worked.
int execResult(int statusFd);

// Waits at most `ms` milliseconds (-1: for ever) for the child `pid` to end.
// True, with its wait status, once it has ended; a child that is no longer
// ours to wait for counts as ended, with the status -1.
bool waitChild(pid_t pid, int ms, int& status);

// Ends the child and everything in its session at once, and reaps it.
void killChild(pid_t pid, int& status);

// Gives the kernel back the pages of the stack that lie more than
// `keepBytes` below the caller's frame. Deep calls that run once (the
// reading of the terminal description at start-up) leave pages resident
// that a session never reaches again; without this they would count for as
// long as the program runs. Sound only in a program of one thread, and
// only where nothing lives below the caller's frame: what is below the
// stack pointer is dead, a signal handler builds its frame there afresh
// after the call, and a page given back reads as zeros if it is touched
// again. Does nothing when the stack's mapping cannot be told.
void releaseStackBelow(size_t keepBytes);

// Blocks of 128 kB and more go back to the system when they are freed. The
// allocator would otherwise raise that bound to the largest block freed so
// far (up to 32 MB) and keep what later large blocks leave in its heap:
// once a long line had been read, reflowed or taken back, the memory of
// another would stay resident. Call once, at start.
void giveLargeBlocksBack();

// The program `name` in this program's own folder (the build tree, or
// where the package put both), when it is there and may be run; else empty.
std::string programBeside(std::string_view name);

}  // namespace qp::posix
