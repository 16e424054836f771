// How the board joins the FTDI chip's data pins to the ATmega32's serial
// programming lines. The chip knows only "data bits"; the target knows only
// its lines; this file is the copper between them.
//
// D7 MOSI, D6 SCK and D3 RESET are the chip's outputs when the link sets its
// direction mask 0xC8; D5 MISO is an input the target drives. Every data pin
// has a weak pull-up, and the board pulls RESET up, so a pin nobody drives
// reads 1 and a released RESET lets the target run.
#pragma once

#include <cstdint>

namespace vboard {

inline constexpr std::uint8_t kPinMosi = 0x80;
inline constexpr std::uint8_t kPinSck = 0x40;
inline constexpr std::uint8_t kPinMiso = 0x20;
inline constexpr std::uint8_t kPinReset = 0x08;
inline constexpr std::uint8_t kLinkMask = kPinMosi | kPinSck | kPinReset;  // 0xC8

// Pins driven from outside the chip: the bits in `mask` are held at the
// corresponding bits of `levels`.
struct PinDrive {
  std::uint8_t mask = 0;
  std::uint8_t levels = 0;
};

// Virtual time in nanoseconds (see virtual_clock.h).
using Nanos = std::int64_t;

// What sits on the other side of the chip's data pins.
class PinPeer {
 public:
  virtual ~PinPeer() = default;
  // The pins now show `levels` (from time `at` on); the peer reacts to the
  // edges it sees and may change what it drives.
  virtual void pinsChanged(std::uint8_t levels, Nanos at) = 0;
  // The pins the peer drives right now.
  virtual PinDrive peerDrive() const = 0;
};

// The level every pin settles at: the chip's outputs win on their bits, the
// peer's drive on the bits it holds, the pull-up (1) everywhere else. A pin
// both sides drive reads the chip's level; the caller decides whether that
// contention is worth a complaint.
constexpr std::uint8_t SettlePins(std::uint8_t chipMask, std::uint8_t chipLevels, PinDrive peer) {
  const std::uint8_t fromPeer = static_cast<std::uint8_t>(peer.mask & ~chipMask);
  const std::uint8_t pulledUp = static_cast<std::uint8_t>(~chipMask & ~peer.mask);
  return static_cast<std::uint8_t>((chipLevels & chipMask) | (peer.levels & fromPeer) | pulledUp);
}

}  // namespace vboard
