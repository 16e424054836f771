// One or more emulated FT232R boards on the USB bus under the libusb stand-in,
// each on a private folder, for the length of one test. Each keeps its
// records (pin bytes, instructions, bulk sizes, control requests), which the
// tests read; a chip plugged in any other way keeps none.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "virtualboard/ft232r_usb/emulated_usb_bus.h"

namespace usb_test {

class EmulatedChips {
 public:
  // Boards with these serial numbers, in this order; none for an empty bus.
  // `faults` and `fuses` (the text of fuses.txt, empty: factory fuses) are
  // every board's.
  explicit EmulatedChips(const std::vector<std::string>& serials = {"VB000001"},
                         const vboard::BoardFaults& faults = {}, const std::string& fuses = {}) {
    vboard::TheEmulatedUsbBus().clear();
    for (const std::string& serial : serials) {
      folders_.push_back(std::make_unique<test_support::TempFolder>("keldra-usb"));
      if (!fuses.empty()) std::ofstream(folders_.back()->path() / "fuses.txt") << fuses;
      chips_.push_back(&vboard::TheEmulatedUsbBus().plug(folders_.back()->path(), serial, faults));
      chips_.back()->keepRecords(true);
    }
  }
  // Boards each with faults and flash of their own, keeping no records (a
  // test of several boards looks at their flash and claims).
  struct Board {
    std::string serial;
    vboard::BoardFaults faults = {};
    std::vector<std::uint8_t> flash = {};  // flash.bin's 32 KB; empty: erased
  };
  static std::unique_ptr<EmulatedChips> WithBoards(const std::vector<Board>& boards) {
    auto bus = std::make_unique<EmulatedChips>(std::vector<std::string>{});
    for (const Board& board : boards) {
      bus->folders_.push_back(std::make_unique<test_support::TempFolder>("keldra-usb"));
      const std::filesystem::path& folder = bus->folders_.back()->path();
      if (!board.flash.empty()) {
        std::ofstream(folder / "flash.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(board.flash.data()),
                   static_cast<std::streamsize>(board.flash.size()));
      }
      bus->chips_.push_back(&vboard::TheEmulatedUsbBus().plug(folder, board.serial, board.faults));
    }
    return bus;
  }
  ~EmulatedChips() { vboard::TheEmulatedUsbBus().clear(); }
  EmulatedChips(const EmulatedChips&) = delete;
  EmulatedChips& operator=(const EmulatedChips&) = delete;

  vboard::Ft232rUsbDevice& chip(std::size_t k = 0) { return *chips_.at(k); }
  vboard::VirtualBoard& board(std::size_t k = 0) { return chips_.at(k)->board(); }

 private:
  std::vector<std::unique_ptr<test_support::TempFolder>> folders_;
  std::vector<vboard::Ft232rUsbDevice*> chips_;
};

}  // namespace usb_test
