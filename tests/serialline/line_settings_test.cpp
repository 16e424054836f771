/*
 * Checks the parser for the settings part of a port description: rate, parity, data bits and stop
 * bits, separated by commas. It yields a whole LineSettings or nullopt, so a part with one bad
 * field gives no half-filled result.
 */
#include "serialline/line_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace serva {
namespace {

TEST(LineSettings, EveryRateTheProgramsUseIsReadWithNoParityEightDataOneStop) {
  for (std::uint32_t rate : {300u, 600u, 1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 115200u}) {
    std::string part = std::to_string(rate) + ",N,8,1";
    EXPECT_EQ(ParseLineSettings(part), (LineSettings{rate, Parity::kNone, 8, 1})) << part;
  }
}

TEST(LineSettings, ReadsParityDataAndStopBits) {
  // Parity letters count in either case, and blanks around a field are ignored.
  const std::pair<const char*, LineSettings> cases[] = {
      {"19200,E,7,2", {19200, Parity::kEven, 7, 2}},
      {"4800,o,5,1", {4800, Parity::kOdd, 5, 1}},
      {"57600,M,6,1", {57600, Parity::kMark, 6, 1}},
      {"9600,s,8,2", {9600, Parity::kSpace, 8, 2}},
      {" 9600 , N , 8 , 1 ", {9600, Parity::kNone, 8, 1}},
      {"4000000,N,8,1", {4000000, Parity::kNone, 8, 1}},
  };
  for (const auto& [part, settings] : cases) EXPECT_EQ(ParseLineSettings(part), settings) << part;
}

TEST(LineSettings, ASettingsPartThatCannotBeReadGivesNothing) {
  // Both too few and too many fields are refused, even a single trailing comma. 12345 is a proper
  // number but no rate of the line, and 99999999999 does not fit in 32 bits, so it must not wrap
  // round to some other rate. Signs, trailing letters and fractions are refused rather than
  // skipped.
  for (const char* part : {"",
                           "9600",
                           "9600,N,8",
                           "9600,N,8,1,",
                           "9600,N,8,1,X",
                           "12345,N,8,1",
                           "0,N,8,1",
                           "-9600,N,8,1",
                           "+9600,N,8,1",
                           "9600x,N,8,1",
                           "99999999999,N,8,1",
                           "9600,X,8,1",
                           "9600,NN,8,1",
                           "9600,,8,1",
                           "9600,N,9,1",
                           "9600,N,4,1",
                           "9600,N,8,0",
                           "9600,N,8,3",
                           "9600,N,8,1.5",
                           "baud=9600 parity=N data=8 stop=1",
                           "9600;N;8;1"}) {
    EXPECT_EQ(ParseLineSettings(part), std::nullopt) << part;
  }
}

}  // namespace
}  // namespace serva
