// IspLink: the AVR serial programming lines driven through the FTDI chip's
// data pins, three pin states per data bit.
#pragma once

#include <cstdint>

namespace isp {

// Pin map (FTDI data bit -> target line).
inline constexpr std::uint8_t kPinMosi = 0x80;
inline constexpr std::uint8_t kPinSck = 0x40;
inline constexpr std::uint8_t kPinMiso = 0x20;
inline constexpr std::uint8_t kPinReset = 0x08;  // low holds the target in reset
inline constexpr std::uint8_t kDirectionMask = 0xC8;

inline constexpr std::int32_t kSingleStateRate = 9600;
inline constexpr std::int32_t kPageRate = 38400;

extern std::int32_t PinImage;      // low byte: the pin state the next queued byte carries
extern std::int32_t QueueFill;     // ClockQueue bytes waiting in WriteBuffer
extern std::int32_t ReadBackByte;  // what the last ExchangeByte read on MISO

// Appends the low byte of PinImage to ClockQueue as it stands.
void QueuePinImage();
void QueueMosi(int level);
void QueueSck(int level);
void ShiftOutQueued(std::uint8_t value);
void ClearQueue();
void SendQueued(std::int32_t rate);
void ExchangeByte(std::uint8_t value);
void DriveMosi(int level);
void DriveSck(int level);
void DriveReset(int level);
void ReleaseLink();

// Back to the state at program start (tests).
void ResetLinkState();

}  // namespace isp
