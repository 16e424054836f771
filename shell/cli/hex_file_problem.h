// Why a file named on the command line cannot be opened, in the tool's words.
#pragma once

#include <string>

namespace cli {

// "firmware.hex: die Datei gibt es nicht" and the like, from errno's value;
// the name as base::ShownName shows it.
std::string FileProblem(const std::string& file, int error);

}  // namespace cli
