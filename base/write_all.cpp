/*
 * Loops over write until size reaches zero; an empty buffer returns 0 without a call.
 */
#include "base/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace base {

int WriteAll(int fd, const void* data, std::size_t size) {
  const auto* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A write that takes nothing could otherwise repeat forever.
    if (n == 0) return EIO;
    next += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace base
