// serva-ports: which Linux device each of COM1..COM9 means right now, and
// where that comes from.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/regular_file.h"
#include "base/shown_name.h"
#include "serialline/com_port_table.h"
#include "serialline/standard_descriptors.h"
#include "serialline/system_port_sources.h"

int main() {
  serva::OpenStandardDescriptors();
  serva::PortSources sources = serva::SystemPortSources();
  std::string conf = serva::PortsConfPath();
  if (conf.empty()) {
    std::printf("ports.conf: -\n");
  } else {
    // Looked at as the mapping's reader looks at it: what is no regular file
    // is not read.
    const base::OpenedFile opened = base::OpenRegularFile(conf);
    if (opened.ok()) ::close(opened.fd);
    const char* note = "";
    if (opened.error == ENOENT || opened.error == ENOTDIR) {
      note = " (nicht vorhanden)";
    } else if (opened.notAFile()) {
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
