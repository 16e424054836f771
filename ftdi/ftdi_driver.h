// The six chip operations the bit-bang link needs, behind one interface with
// one implementation per kind of board: a real chip through libftdi1
// (ftdi/libftdi/), or the virtual board's device process (ftdi/remote/).
#pragma once

#include <cstdint>

#include "ftdi/open_failure.h"

namespace ftdi {

// Statuses numbered as FTDI's own library numbers them; the link's error
// texts are indexed by these values.
enum FtStatus : int {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INSUFFICIENT_RESOURCES = 5,
  FT_INVALID_PARAMETER = 6,
  FT_INVALID_BAUD_RATE = 7,
  FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
  FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
  FT_FAILED_TO_WRITE_DEVICE = 10,
  FT_EEPROM_READ_FAILED = 11,
  FT_EEPROM_WRITE_FAILED = 12,
  FT_EEPROM_ERASE_FAILED = 13,
  FT_EEPROM_NOT_PRESENT = 14,
  FT_EEPROM_NOT_PROGRAMMED = 15,
  FT_INVALID_ARGS = 16,
  FT_OTHER_ERROR = 17,
};

// Opaque device handle; nullptr is "no device". Every call but open takes
// the handle open gave; a handle that is not open yields FT_INVALID_HANDLE,
// never a crash.
using FtHandle = void*;

// Bit modes of the chip.
inline constexpr std::uint8_t kBitModeReset = 0;      // back to the normal UART
inline constexpr std::uint8_t kBitModeAsyncBang = 1;  // asynchronous bit-bang
inline constexpr std::uint8_t kBitModeSyncBang = 4;   // synchronous bit-bang

// Bit-bang pace, in pin bytes per second per unit of the rate: FT232R chips
// measure about 4, FTDI's application note states 16. Which one a chip has
// cannot be asked, so a timing that must hold on every chip is computed for
// the faster.
inline constexpr int kMeasuredPinPace = 4;
inline constexpr int kNominalPinPace = 16;

// The FT232R's read-back FIFO: in synchronous bit-bang the chip stops
// clocking once this many samples wait that nobody has read.
inline constexpr std::uint32_t kReadFifoSamples = 256;
// Its transmit FIFO: the pin bytes that may still wait in the chip once a
// write has returned.
inline constexpr std::uint32_t kWriteFifoBytes = 128;

class FtdiDriver {
 public:
  virtual ~FtdiDriver() = default;

  // Opens device `index` (the link always asks for 0).
  virtual FtStatus open(int index, FtHandle* handle) = 0;
  virtual FtStatus close(FtHandle handle) = 0;
  virtual FtStatus setBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) = 0;
  // `rate` as FTDI's own library takes it: in bit-bang mode it sets the pace
  // at which written bytes reach the pins.
  virtual FtStatus setBaudRate(FtHandle handle, std::uint32_t rate) = 0;
  virtual FtStatus write(FtHandle handle, const std::uint8_t* data, std::uint32_t count,
                         std::uint32_t* written) = 0;
  // In synchronous bit-bang mode: one sampled pin byte per byte written, in order.
  virtual FtStatus read(FtHandle handle, std::uint8_t* data, std::uint32_t count,
                        std::uint32_t* got) = 0;

  // A programming command opens and closes the chip for every transfer, and
  // holds it from its first transfer to its last: between beginHold and
  // endHold a close ends the transfer but keeps the chip claimed by this
  // program, so that no other program can take it in between. A driver
  // whose chip nobody else can reach ignores both.
  virtual void beginHold() {}
  virtual void endHold() {}

  // How many states one synchronous write may carry before its samples are
  // read: the chip's read-back FIFO for a driver that reads only when asked,
  // more for one that reads while it writes.
  virtual std::uint32_t synchronousWriteLimit() const { return kReadFifoSamples; }

  // Why the last open that failed did, for the line that tells the user
  // what to check; a driver that cannot tell says kNone.
  virtual OpenFailure lastOpenFailure() const { return {}; }
};

}  // namespace ftdi
