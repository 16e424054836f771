// The copper between the FT232R's data pins and the ATmega32's programming
// lines (see board_pins.h for the pin map). With the silent-target fault the
// MISO trace is cut: the target works but nothing it says reaches the chip,
// whose pull-up then reads 1.
#pragma once

#include "virtualboard/atmega32_target.h"
#include "virtualboard/board_pins.h"

namespace vboard {

class BoardWiring : public PinPeer {
 public:
  BoardWiring(Atmega32Target& target, bool misoCut) : target_(target), misoCut_(misoCut) {}

  void pinsChanged(std::uint8_t levels, Nanos at) override {
    target_.lines((levels & kPinReset) != 0, (levels & kPinSck) != 0, (levels & kPinMosi) != 0, at);
  }
  PinDrive peerDrive() const override {
    if (misoCut_ || !target_.drivesMiso()) return {};
    return PinDrive{kPinMiso, target_.miso() ? kPinMiso : std::uint8_t{0}};
  }

 private:
  Atmega32Target& target_;
  bool misoCut_;
};

}  // namespace vboard
