#include "console/Posix.h"

#include <unistd.h>

#include <cerrno>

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

}  // namespace qp::posix
