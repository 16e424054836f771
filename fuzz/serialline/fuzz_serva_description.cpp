// Every description splits, every device name is either a COM port 1..999 or
// nothing, and every settings part that is read holds values a line can take.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "serialline/com_port_table.h"
#include "serialline/line_settings.h"
#include "serialline/port_description.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

const char* ParityLetter(serva::Parity parity) {
  switch (parity) {
    case serva::Parity::kNone:
      return "N";
    case serva::Parity::kEven:
      return "E";
    case serva::Parity::kOdd:
      return "O";
    case serva::Parity::kMark:
      return "M";
    case serva::Parity::kSpace:
      return "S";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  serva::SplitDescription split = serva::Split(input);
  Require(split.deviceName.size() <= 10);
  Require(!split.deviceName.empty() || split.settingsPart.empty());

  if (std::optional<int> number = serva::ComNumberOf(split.deviceName)) {
    Require(*number >= 1 && *number <= 999);
    // A name that passes is COMn and nothing else: no path can slip through.
    std::string_view name = split.deviceName;
    if (name.starts_with(serva::kDevicePrefix)) name.remove_prefix(serva::kDevicePrefix.size());
    Require(name.size() == 3 + std::to_string(*number).size());
    Require(name.find('/') == std::string_view::npos && name.find('.') == std::string_view::npos);
  }

  if (std::optional<serva::LineSettings> settings = serva::ParseLineSettings(split.settingsPart)) {
    Require(settings->dataBits >= 5 && settings->dataBits <= 8);
    Require(settings->stopBits == 1 || settings->stopBits == 2);
    // What was read reads back the same from its plain form.
    std::string plain = std::to_string(settings->baudRate) + "," + ParityLetter(settings->parity) +
                        "," + std::to_string(settings->dataBits) + "," +
                        std::to_string(settings->stopBits);
    Require(serva::ParseLineSettings(plain) == settings);
  }

  // The same bytes as a ports.conf.
  for (int number : {1, 9, 12, 999}) {
    if (std::optional<std::string> path = serva::PortsConfEntry(input, number))
      Require(!path->empty());
  }
  return 0;
}
