#include "serialline/baud_rates.h"

#include <gtest/gtest.h>

namespace serva {
namespace {

TEST(BaudRates, EveryRateOfTheTableGoesToItsCodeAndBack) {
  const std::pair<std::uint32_t, speed_t> cases[] = {
      {50, B50},           {300, B300},       {1200, B1200},     {4800, B4800},
      {9600, B9600},       {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200},   {230400, B230400}, {921600, B921600}, {3500000, B3500000},
      {4000000, B4000000},
  };
  for (auto [baud, code] : cases) {
    EXPECT_EQ(SpeedCodeOf(baud), code) << baud;
    EXPECT_EQ(BaudOf(code), baud) << baud;
  }
}

// A rate the line cannot run at is refused, never swapped for 9600 or a
// neighbour: the two ends would disagree without anybody being told.
TEST(BaudRates, ARateOutsideTheTableIsRefused) {
  for (std::uint32_t baud : {0u, 1u, 9601u, 14400u, 28800u, 12345u, 4000001u, 0xFFFFFFFFu}) {
    EXPECT_EQ(SpeedCodeOf(baud), std::nullopt) << baud;
  }
  EXPECT_EQ(BaudOf(B0), std::nullopt) << "B0 hangs the line up; it is no rate";
}

}  // namespace
}  // namespace serva
