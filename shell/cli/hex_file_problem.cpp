#include "shell/cli/hex_file_problem.h"

#include <cerrno>
#include <cstring>

#include "base/shown_name.h"

namespace cli {

std::string FileProblem(const std::string& file, int error) {
  // An empty argument ("$FILE" unset in a script) names no file at all.
  if (file.empty()) return "\"\": kein Dateiname";
  const std::string name = base::ShownName(file);
  switch (error) {
    case ENOENT:
      return name + ": die Datei gibt es nicht";
    case EACCES:
    case EPERM:
      return name + ": keine Berechtigung";
    case EISDIR:
      return name + " ist ein Ordner";
    default:
      return name + ": " + std::strerror(error);
  }
}

}  // namespace cli
