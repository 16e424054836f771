// Splitting a port description such as "COM12:19200,N,8,1" into its device
// name and settings part, and telling which COM port a device name means.
#ifndef SERIALLINE_PORT_DESCRIPTION_H
#define SERIALLINE_PORT_DESCRIPTION_H

#include <optional>
#include <string>
#include <string_view>

namespace serva {

// The four characters "\\.\" that mark a device name of 5 or 6 characters.
inline constexpr std::string_view kDevicePrefix = "\\\\.\\";

struct SplitDescription {
  std::string deviceName;    // empty when no colon stood at the 5th, 6th or 7th character
  std::string settingsPart;  // everything after that colon
};

// The colon is looked for at the 5th, 6th and 7th character, in that order;
// a later match replaces an earlier one.
SplitDescription Split(std::string_view description);

// The port number 1..999 of a device name "COMn" (n of 1 to 3 digits, no
// leading zero, letters of either case), with or without the prefix. Any
// other name names no port: a description never becomes a path of its own.
std::optional<int> ComNumberOf(std::string_view deviceName);

}  // namespace serva

#endif
