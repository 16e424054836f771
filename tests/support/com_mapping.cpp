/*
 * Swaps an environment variable for the object's life, so nested objects for one number must end
 * in reverse order.
 */
#include "tests/support/com_mapping.h"

#include <stdlib.h>

namespace test_support {

ComMapping::ComMapping(int comNumber, const std::string& path)
    : comNumber_(comNumber), name_("SERVA_COM" + std::to_string(comNumber)) {
  // An empty value counts as set and returns as empty.
  if (const char* before = ::getenv(name_.c_str())) previous_ = before;
  ::setenv(name_.c_str(), path.c_str(), 1);
}

ComMapping::~ComMapping() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace test_support
