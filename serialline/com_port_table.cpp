/*
 * Turns a COM number into a device path by asking the sources in falling rank and stopping at the
 * first that names one. ResolveComPort drives the search: the environment function, then
 * PortsConfEntry on the ports.conf text, then the list of present devices. MappedPortSources wraps
 * the environment function, so a program's own mapping goes through that same search.
 * OrderSerialDevices gives device names the fixed order that such a list needs.
 */
#include "serialline/com_port_table.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "serialline/port_description.h"

namespace serva {
namespace {

std::string_view Trimmed(std::string_view text) {
  // PortsConfEntry cuts lines at '\n' only, so a file with CRLF line ends would otherwise leave
  // '\r' at the end of the path.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "ttyUSB12" with the family "ttyUSB" gives 12; only digits may follow.
std::optional<int> UnitNumber(std::string_view name, std::string_view family) {
  // At most six digits keep the number below 1,000,000, so the sum below cannot overflow an int.
  if (!name.starts_with(family) || name.size() == family.size() ||
      name.size() > family.size() + 6) {
    return std::nullopt;
  }
  int number = 0;
  for (char c : name.substr(family.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

std::optional<std::string> PortsConfEntry(std::string_view text, int comNumber) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = Trimmed(text.substr(0, end));
    // Without a final newline `end` is npos, and npos + 1 wraps to 0: the same text would be read
    // again for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = Trimmed(line.substr(0, equals));
    std::string_view path = Trimmed(line.substr(equals + 1));
    // The size limit keeps out names with the device prefix, which ComNumberOf would accept. A
    // line with an empty path is passed over, so a later line for the same port still counts.
    if (name.size() <= 6 && ComNumberOf(name) == comNumber && !path.empty())
      return std::string(path);
  }
  return std::nullopt;
}

std::vector<std::string> OrderSerialDevices(
    const std::vector<std::string>& names,
    const std::function<bool(const std::string&)>& isPlaceholder) {
  constexpr std::array<std::string_view, 3> kFamilies = {"ttyS", "ttyUSB", "ttyACM"};
  std::vector<std::tuple<std::size_t, int, std::string>> found;
  for (const std::string& name : names) {
    for (std::size_t family = 0; family < kFamilies.size(); ++family) {
      std::optional<int> unit = UnitNumber(name, kFamilies[family]);
      if (!unit) continue;
      // Only ttyS names are put to the placeholder test; a placeholder is dropped and takes up no
      // COM number.
      if (family == 0 && isPlaceholder(name)) break;
      found.emplace_back(family, *unit, name);
      break;
    }
  }
  // Tuples compare by family, then by number, so ttyS2 comes before ttyS10, which sorting by text
  // would reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> ordered;
  for (auto& entry : found) ordered.push_back(std::get<2>(entry));
  return ordered;
}

std::optional<ResolvedPort> ResolveComPort(int comNumber, const PortSources& sources) {
  if (comNumber < 1 || comNumber > kHighestComNumber) return std::nullopt;
  std::string name = "COM" + std::to_string(comNumber);

  if (std::optional<std::string> path = sources.environment("SERVA_" + name);
      path && !path->empty()) {
    return ResolvedPort{*path, PortSource::kEnvironment};
  }
  if (std::optional<std::string> text = sources.portsConfText()) {
    if (std::optional<std::string> path = PortsConfEntry(*text, comNumber)) {
      return ResolvedPort{*path, PortSource::kPortsConf};
    }
  }
  std::vector<std::string> devices = sources.presentDevices();
  // The check above guarantees at least 1, so the cast and the index hold. With two devices COM2
  // is devices[1], and COM3 gets nullopt.
  if (static_cast<std::size_t>(comNumber) <= devices.size()) {
    return ResolvedPort{devices[comNumber - 1], PortSource::kAutomatic};
  }
  return std::nullopt;
}

PortSources MappedPortSources(PortSources sources, const std::optional<ComMapping>& mapping) {
  if (!mapping) return sources;
  // The lambda owns the earlier function and copies of the mapping's values, so it may outlive
  // both arguments. An empty path is returned as it is: ResolveComPort then goes on to ports.conf
  // without asking the real variable.
  sources.environment = [environment = std::move(sources.environment),
                         variable = "SERVA_COM" + std::to_string(mapping->comNumber),
                         path = mapping->path](const std::string& name) {
    return name == variable ? std::optional<std::string>(path) : environment(name);
  };
  return sources;
}

std::string_view SourceName(PortSource source) {
  switch (source) {
    case PortSource::kEnvironment:
      return "Umgebung";
    case PortSource::kPortsConf:
      return "ports.conf";
    case PortSource::kAutomatic:
      return "automatisch";
  }
  return "?";
}

}  // namespace serva
