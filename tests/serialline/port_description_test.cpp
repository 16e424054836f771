/*
 * Checks the two steps from a port description to a COM number: Split separates device name and
 * settings part at a colon, and ComNumberOf reads the number from such a device name.
 */
#include "serialline/port_description.h"

#include <gtest/gtest.h>

namespace serva {
namespace {

struct SplitCase {
  const char* description;
  const char* deviceName;
  const char* settingsPart;
};

TEST(PortDescription, SplitsAtTheColonOfTheFifthSixthOrSeventhCharacter) {
  const SplitCase cases[] = {
      {"COM1:9600,N,8,1", "COM1", "9600,N,8,1"},
      {"COM12:19200,N,8,1", "\\\\.\\COM12", "19200,N,8,1"},
      {"COM123:300,N,8,1", "\\\\.\\COM123", "300,N,8,1"},
      {"COM1:", "COM1", ""},
      {"COM1", "", ""},
      {"", "", ""},
      {"COM1234:9600,N,8,1", "", ""},  // colon at the 8th character
      {":9600,N,8,1", "", ""},
      // A later colon replaces what an earlier one gave.
      {"COM1::9600", "\\\\.\\COM1:", "9600"},
      {"COM1:::9600", "\\\\.\\COM1::", "9600"},
      {"COM1:9:600", "\\\\.\\COM1:9", "600"},
  };
  for (const SplitCase& c : cases) {
    SplitDescription split = Split(c.description);
    EXPECT_EQ(split.deviceName, c.deviceName) << c.description;
    EXPECT_EQ(split.settingsPart, c.settingsPart) << c.description;
  }
}

TEST(PortDescription, OnlyComWithOneToThreeDigitsNamesAPort) {
  // Zero and leading zeros are refused, with or without the prefix. The name \\.\COM1: is what
  // Split makes of COM1::9600, so a doubled colon ends up naming no port.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"COM1", 1},
      {"COM9", 9},
      {"com3", 3},
      {"\\\\.\\COM12", 12},
      {"\\\\.\\COM999", 999},
      {"\\\\.\\COM100", 100},
      {"COM0", std::nullopt},
      {"\\\\.\\COM01", std::nullopt},
      {"\\\\.\\COM1000", std::nullopt},
      {"COM", std::nullopt},
      {"LPT1", std::nullopt},
      {"COMX", std::nullopt},
      {"\\\\.\\COM1:", std::nullopt},
      {"\\\\.\\/dev", std::nullopt},
      {"/dev/ttyS0", std::nullopt},
      {"..\\COM1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, number] : cases) EXPECT_EQ(ComNumberOf(name), number) << name;
}

}  // namespace
}  // namespace serva
