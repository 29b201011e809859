#pragma once
// The few POSIX habits every part of the console shares, written once: a
// write that goes on after a signal interrupts it. Only console/ touches file
// descriptors; the rest of the program asks the console's devices.
#include <cstddef>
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

}  // namespace qp::posix
