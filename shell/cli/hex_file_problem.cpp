#include "shell/cli/hex_file_problem.h"

#include <cerrno>
#include <cstring>

namespace cli {

std::string FileProblem(const std::string& file, int error) {
  // An empty argument ("$FILE" unset in a script) names no file at all.
  if (file.empty()) return "\"\": kein Dateiname";
  switch (error) {
    case ENOENT:
      return file + ": die Datei gibt es nicht";
    case EACCES:
    case EPERM:
      return file + ": keine Berechtigung";
    case EISDIR:
      return file + " ist ein Ordner";
    default:
      return file + ": " + std::strerror(error);
  }
}

}  // namespace cli
