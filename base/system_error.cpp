#include "base/system_error.h"

#include <cstring>

namespace base {

std::string SystemErrorText(int error) {
  // strerror_r fills the caller's buffer: the window's and the device's
  // threads may report at the same time.
  char text[256];
  return ::strerror_r(error, text, sizeof text);
}

}  // namespace base
