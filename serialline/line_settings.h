// The settings part of a port description: "9600,N,8,1" and its kin.
#ifndef SERIALLINE_LINE_SETTINGS_H
#define SERIALLINE_LINE_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace serva {

enum class Parity { kNone, kEven, kOdd, kMark, kSpace };

struct LineSettings {
  std::uint32_t baudRate = 9600;
  Parity parity = Parity::kNone;
  int dataBits = 8;  // 5 to 8
  int stopBits = 1;  // 1 or 2

  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Reads "baud,parity,data,stop": a rate of the line's table (baud_rates.h),
// one of N E O M S (either case), 5 to 8 data bits, 1 or 2 stop bits, blanks
// allowed around each field. Other rates are refused rather than rounded, so
// a line never runs at a rate the caller did not ask for.
// Anything else, an empty part included, cannot be read: nullopt, and none of
// it is taken over.
std::optional<LineSettings> ParseLineSettings(std::string_view settingsPart);

}  // namespace serva

#endif
