// Writing a whole buffer to a descriptor.
#pragma once

#include <cstddef>

namespace base {

// Writes all `size` bytes, again after a signal and after a short write.
// 0 when all went, else the errno of the write that failed (EIO for one
// that took nothing).
int WriteAll(int fd, const void* data, std::size_t size);

}  // namespace base
