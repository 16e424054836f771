// Writing a file the user named, whole or not at all.
#pragma once

#include <string>

namespace cli {

// Writes `contents` to a new file beside `path` and renames it over `path`,
// so that an existing file is only replaced by a complete one. The new file
// gets the usual mode (0666 less the umask). Empty on success, else what
// went wrong, in the tool's words.
std::string ReplaceFile(const std::string& path, const std::string& contents);

}  // namespace cli
