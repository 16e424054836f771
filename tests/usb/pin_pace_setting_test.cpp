// TORVIK_USB_PACE as any program on the stand-in meets it: the pin pace of
// every board plugged in while it is set, fixed or uneven from a seed, and a
// value it does not know refused with a line on stderr (as a TORVIK_USB_TIMING
// it does not know is).
#include <gtest/gtest.h>
#include <libusb.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ftdi/ftdi_driver.h"
#include "tests/usb/emulated_chip.h"
#include "virtualboard/board_pins.h"

namespace {

constexpr std::uint32_t kPowerUpRate = 9600;
constexpr int kStates = 9600;  // one second's worth of states at pace 1

// The lengths of the next pin states of the first chip on a bus plugged with
// TORVIK_USB_PACE at `setting` (unset for nullptr), in asynchronous bit-bang
// at the power-up rate; what the plug said on stderr goes to `said`.
std::vector<vboard::Nanos> StateLengths(const char* setting, std::string* said) {
  if (setting != nullptr) ::setenv("TORVIK_USB_PACE", setting, 1);
  ::testing::internal::CaptureStderr();
  usb_test::EmulatedChips bus;
  *said = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TORVIK_USB_PACE");

  libusb_context* ctx = nullptr;
  EXPECT_EQ(libusb_init(&ctx), 0);
  libusb_device_handle* handle = libusb_open_device_with_vid_pid(ctx, 0x0403, 0x6001);
  EXPECT_NE(handle, nullptr);
  std::vector<vboard::Nanos> lengths;
  if (handle != nullptr) {
    EXPECT_EQ(libusb_control_transfer(handle, 0x40, 0x0B, 0x0100 | vboard::kLinkMask, 1, nullptr, 0,
                                      5000),
              0);
    for (int k = 0; k < kStates; ++k) lengths.push_back(bus.board().nanosPerWrittenByte(k));
    libusb_close(handle);
  }
  libusb_exit(ctx);
  return lengths;
}

vboard::Nanos Sum(const std::vector<vboard::Nanos>& lengths) {
  vboard::Nanos sum = 0;
  for (vboard::Nanos n : lengths) sum += n;
  return sum;
}

struct FixedCase {
  const char* setting;
  int pace;      // the pace the board then has
  bool refused;  // a line on stderr says so
};

TEST(PinPaceSetting, AFixedPaceGivesEveryStateItsLengthAndAnUnknownValueIsRefused) {
  const std::vector<FixedCase> cases = {
      {nullptr, ftdi::kMeasuredPinPace, false},
      {"4", 4, false},
      {"16", 16, false},
      {"8", 4, true},
      {"jitter:", 4, true},
      {"jitter:x1", 4, true},
      {"jitter:-3", 4, true},
      {"JITTER", 4, true},
      {"", 4, false},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
    std::string said;
    const std::vector<vboard::Nanos> lengths = StateLengths(c.setting, &said);
    ASSERT_EQ(lengths.size(), static_cast<std::size_t>(kStates));
    // kStates states at the power-up rate last exactly 1 s / pace.
    EXPECT_EQ(Sum(lengths), 1'000'000'000 / c.pace);
    for (vboard::Nanos n : lengths) {
      ASSERT_GE(n, 1'000'000'000 / (c.pace * vboard::Nanos{kPowerUpRate}));
      ASSERT_LE(n, 1'000'000'000 / (c.pace * vboard::Nanos{kPowerUpRate}) + 1);
    }
    if (c.refused) {
      EXPECT_EQ(said, "virtuelles Board: TORVIK_USB_PACE=„" + std::string(c.setting) +
                          "“ gilt nicht (möglich: 4, 16, jitter oder jitter:ZAHL); der Chip "
                          "bleibt beim Pin-Takt 4.\n");
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// Every state lasts between 1/16 of the baud period and a whole period; the
// same seed gives the same lengths, "jitter" alone the seed 1.
TEST(PinPaceSetting, AJitteringPaceDrawsEachStateFromItsSeed) {
  std::string said;
  const std::vector<vboard::Nanos> first = StateLengths("jitter:42", &said);
  EXPECT_EQ(said, "");
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kStates));
  constexpr vboard::Nanos kPeriod = 1'000'000'000 / kPowerUpRate;
  vboard::Nanos shortest = kPeriod + 1;
  vboard::Nanos longest = 0;
  for (vboard::Nanos n : first) {
    shortest = std::min(shortest, n);
    longest = std::max(longest, n);
  }
  EXPECT_GE(shortest, kPeriod / 16);
  EXPECT_LE(longest, kPeriod + 1);
  // Spread over the whole range, not stuck at one length.
  EXPECT_LT(shortest, kPeriod / 8);
  EXPECT_GT(longest, kPeriod * 7 / 8);

  EXPECT_EQ(StateLengths("jitter:42", &said), first);
  EXPECT_NE(StateLengths("jitter:43", &said), first);
  EXPECT_EQ(StateLengths("jitter", &said), StateLengths("jitter:1", &said));
}

TEST(PinPaceSetting, AnUnknownTimingIsRefusedLikeAnUnknownPace) {
  ::setenv("TORVIK_USB_TIMING", "real", 1);
  ::testing::internal::CaptureStderr();
  usb_test::EmulatedChips bus;
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::unsetenv("TORVIK_USB_TIMING");
  EXPECT_FALSE(bus.chip().chipTimeKept());
  EXPECT_EQ(said,
            "virtuelles Board: TORVIK_USB_TIMING=„real“ gilt nicht (möglich: chip); der Chip hält "
            "keine Zeit.\n");
}

}  // namespace
