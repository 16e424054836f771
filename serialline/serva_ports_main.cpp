// serva-ports: which Linux device each of COM1..COM9 means right now, and
// where that comes from.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/shown_name.h"
#include "serialline/com_port_table.h"
#include "serialline/standard_descriptors.h"
#include "serialline/system_port_sources.h"

int main() {
  serva::OpenStandardDescriptors();
  serva::PortSources sources = serva::SystemPortSources();
  std::string conf = serva::PortsConfPath();
  std::error_code error;
  if (conf.empty()) {
    std::printf("ports.conf: -\n");
  } else {
    const std::filesystem::file_status status = std::filesystem::status(conf, error);
    const char* note = "";
    if (!std::filesystem::exists(status)) {
      note = " (nicht vorhanden)";
    } else if (!std::filesystem::is_regular_file(status)) {
      note = " (keine Datei: nicht gelesen)";
    }
    std::printf("ports.conf: %s%s\n", base::ShownName(conf).c_str(), note);
  }
  for (int number = 1; number <= 9; ++number) {
    std::optional<serva::ResolvedPort> port = serva::ResolveComPort(number, sources);
    std::string name = "COM" + std::to_string(number);
    if (port) {
      // A path from SERVA_COMn or ports.conf may hold any byte.
      std::printf("%-6s %-40s %s\n", name.c_str(), base::ShownName(port->path).c_str(),
                  std::string(serva::SourceName(port->source)).c_str());
    } else {
      std::printf("%-6s %-40s %s\n", name.c_str(), "-", "-");
    }
  }
  // A table that never reached its reader (a full disk, a closed pipe,
  // stdout closed at the start) is a failure a script must be able to see.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "serva-ports: die Tabelle lässt sich nicht schreiben: %s\n",
                 std::strerror(errno));
    return 1;
  }
  if (serva::ClosedAtStart(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "serva-ports: die Tabelle lässt sich nicht schreiben: stdout ist "
                 "geschlossen\n");
    return 1;
  }
  return 0;
}
