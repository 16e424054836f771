// The system's word for an errno value, as every message that passes one
// on to the user shows it.
#pragma once

#include <string>

namespace base {

std::string SystemErrorText(int error);

}  // namespace base
