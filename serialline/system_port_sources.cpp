#include "serialline/system_port_sources.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/regular_file.h"

namespace serva {
namespace {

std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// ports.conf maps nine COM numbers to paths; no real one comes near this.
constexpr std::size_t kPortsConfLimit = 64 * 1024;

// The text of a regular file of at most kPortsConfLimit bytes. Anything else
// at the name counts as no file (base::OpenRegularFile looks before it
// opens: opening a FIFO waits for a writer, opening a device may act on it).
std::optional<std::string> FileText(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const base::OpenedFile opened = base::OpenRegularFile(path);
  if (!opened.ok()) return std::nullopt;
  std::optional<std::string> text;
  if (opened.size <= kPortsConfLimit) {
    text.emplace();
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(opened.fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Grown since fstat: no more than the limit is ever read.
      if (text->size() + static_cast<std::size_t>(n) > kPortsConfLimit) {
        text.reset();
        break;
      }
      text->append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(opened.fd);
  return text;
}

// The kernel creates ttyS0..ttyS31 whether or not a UART is fitted; those
// without one report UART type 0 (PORT_UNKNOWN) in sysfs.
bool IsPlaceholderUart(const std::string& name) {
  std::ifstream type("/sys/class/tty/" + name + "/type");
  int uartType = 0;
  return !(type >> uartType) || uartType == 0;
}

// A UART that carries the kernel's console (console=ttyS0 on servers and
// virtual machines) is not free for a device: opening it would reconfigure
// the console's line. Only an explicit mapping may name it.
bool IsKernelConsole(const std::string& name) {
  std::ifstream active("/sys/class/tty/console/active");
  std::string console;
  while (active >> console) {
    if (console == name) return true;
  }
  return false;
}

bool IsUnusableUart(const std::string& name) {
  return IsPlaceholderUart(name) || IsKernelConsole(name);
}

std::vector<std::string> DevicesPresent() {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code forms throw nothing: the library never raises.
  std::filesystem::directory_iterator entry("/dev", error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  std::vector<std::string> paths;
  for (const std::string& name : OrderSerialDevices(names, IsUnusableUart)) {
    paths.push_back("/dev/" + name);
  }
  return paths;
}

}  // namespace

std::string PortsConfPath() {
  std::optional<std::string> config = Variable("XDG_CONFIG_HOME");
  if (config && !config->empty() && config->front() == '/') return *config + "/serva/ports.conf";
  std::optional<std::string> home = Variable("HOME");
  if (home && !home->empty()) return *home + "/.config/serva/ports.conf";
  return {};
}

PortSources SystemPortSources() {
  return PortSources{Variable, [] { return FileText(PortsConfPath()); }, DevicesPresent};
}

}  // namespace serva
