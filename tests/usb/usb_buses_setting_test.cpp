// TORVIK_USB_BUSES as any program on the stand-in meets it: the boards share
// one full-speed segment's frames unless each is given its own, and a value
// it does not know is refused with a line on stderr (as TORVIK_USB_PACE's
// are). With the chip's time kept, every packet a chip moves takes a slot of
// its segment: counted, not timed.
#include <gtest/gtest.h>
#include <libusb.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/usb/emulated_chip.h"
#include "virtualboard/board_pins.h"
#include "virtualboard/ft232r_usb/usb_segment.h"

namespace {

struct BusesCase {
  const char* setting;  // nullptr: unset
  bool separate;
  bool refused;
};

TEST(UsbBusesSetting, TheBoardsShareOneSegmentUnlessEachHasItsOwnAndAnUnknownValueIsRefused) {
  const std::vector<BusesCase> cases = {
      {nullptr, false, false},   {"", false, false},        {"shared", false, false},
      {"separate", true, false}, {"Separate", false, true}, {"2", false, true},
  };
  for (const BusesCase& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
    if (c.setting != nullptr) ::setenv("TORVIK_USB_BUSES", c.setting, 1);
    ::testing::internal::CaptureStderr();
    usb_test::EmulatedChips bus({"VB000001", "VB000002", "VB000003"});
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("TORVIK_USB_BUSES");
    EXPECT_EQ(bus.chip(0).segment() != bus.chip(1).segment(), c.separate);
    EXPECT_EQ(bus.chip(1).segment() != bus.chip(2).segment(), c.separate);
    EXPECT_NE(bus.chip(0).segment(), nullptr);
    if (c.refused) {
      EXPECT_EQ(said, "virtuelles Board: TORVIK_USB_BUSES=„" + std::string(c.setting) +
                          "“ gilt nicht (möglich: shared oder separate); die Boards teilen sich "
                          "einen Bus.\n");
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

// Each chip gets a bit-mode request (one control packet) and 640 bytes (ten
// OUT packets): the shared segment carries all 22, a segment of its own
// each chip's 11.
TEST(UsbBusesSetting, WithTheChipsTimeEveryPacketTakesASlotOfItsChipsSegment) {
  for (const bool separate : {false, true}) {
    SCOPED_TRACE(separate ? "separate" : "shared");
    ::setenv("TORVIK_USB_TIMING", "chip", 1);
    ::setenv("TORVIK_USB_BUSES", separate ? "separate" : "shared", 1);
    usb_test::EmulatedChips bus({"VB000001", "VB000002"});
    ::unsetenv("TORVIK_USB_TIMING");
    ::unsetenv("TORVIK_USB_BUSES");
    ASSERT_TRUE(bus.chip(0).chipTimeKept());

    libusb_context* ctx = nullptr;
    ASSERT_EQ(libusb_init(&ctx), 0);
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(ctx, &list), 2);
    std::vector<std::uint8_t> bytes(640, vboard::kLinkMask);
    for (int k = 0; k < 2; ++k) {
      libusb_device_handle* handle = nullptr;
      ASSERT_EQ(libusb_open(list[k], &handle), 0);
      libusb_set_auto_detach_kernel_driver(handle, 1);
      ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
      EXPECT_EQ(libusb_control_transfer(handle, 0x40, 0x0B, 0x0100 | vboard::kLinkMask, 1, nullptr,
                                        0, 5000),
                0);
      int moved = 0;
      EXPECT_EQ(libusb_bulk_transfer(handle, 0x02, bytes.data(), static_cast<int>(bytes.size()),
                                     &moved, 5000),
                0);
      EXPECT_EQ(moved, 640);
      libusb_release_interface(handle, 0);
      libusb_close(handle);
    }
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);

    if (separate) {
      EXPECT_EQ(bus.chip(0).segment()->packets(), 11u);
      EXPECT_EQ(bus.chip(1).segment()->packets(), 11u);
    } else {
      EXPECT_EQ(bus.chip(0).segment()->packets(), 22u);
    }
  }
}

}  // namespace
