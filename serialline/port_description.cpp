/*
 * Split cuts a description at its colon, and ComNumberOf turns a device name, in either form that
 * Split produces, into a port number.
 */
#include "serialline/port_description.h"

#include <cctype>

namespace serva {

SplitDescription Split(std::string_view description) {
  SplitDescription split;
  auto colonAt = [&](std::size_t position) {  // position counts from 1
    return description.size() >= position && description[position - 1] == ':';
  };
  if (colonAt(5)) {
    split.deviceName = std::string(description.substr(0, 4));
    split.settingsPart = std::string(description.substr(5));
  }
  // "COM12:19200,N,8,1" has its colon at the 6th character: the name becomes the prefix plus
  // "COM12", the settings "19200,N,8,1".
  if (colonAt(6)) {
    split.deviceName = std::string(kDevicePrefix) + std::string(description.substr(0, 5));
    split.settingsPart = std::string(description.substr(6));
  }
  if (colonAt(7)) {
    split.deviceName = std::string(kDevicePrefix) + std::string(description.substr(0, 6));
    split.settingsPart = std::string(description.substr(7));
  }
  return split;
}

std::optional<int> ComNumberOf(std::string_view deviceName) {
  if (deviceName.starts_with(kDevicePrefix)) deviceName.remove_prefix(kDevicePrefix.size());
  // Four to six characters leave one to three after "COM", so front() below has a character to
  // read and the number stays within 999.
  if (deviceName.size() < 4 || deviceName.size() > 6) return std::nullopt;
  auto upper = [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  if (upper(deviceName[0]) != 'C' || upper(deviceName[1]) != 'O' || upper(deviceName[2]) != 'M') {
    return std::nullopt;
  }
  std::string_view digits = deviceName.substr(3);
  // Refusing a leading zero rules out COM0 and gives each port one spelling of its number.
  if (digits.front() == '0') return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace serva
