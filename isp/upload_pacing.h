// How a programming command paces the chip. The window's "HEX  >  Flash"
// keeps the pacing it always had: each RESET level held 50 ms, 20 ms busy
// and a 20 ms pause per page, pages at kPageRate. The command line goes by
// the datasheet's waits and streams the pages as fast as the target's clock
// allows (`torvik flash`; `--paced` asks for the window's).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ftdi/ftdi_driver.h"
#include "isp/atmega32.h"

namespace isp {

enum class Pacing { kWindow, kDatasheet };

// Added to each of the datasheet's waits: the host's clock and a pin state
// still on its way when the wait starts.
inline constexpr double kDatasheetMarginMs = 0.5;
inline constexpr double kFastAfterPulseMs = kResetToEnableNeedMs + kDatasheetMarginMs;  // 20.5
inline constexpr double kFastAfterEraseMs = kEraseNeedMs + kDatasheetMarginMs;          // 9.5
inline constexpr double kFastAfterPageMs = kFlashWriteNeedMs + kDatasheetMarginMs;      // 5.0

// The page's wait starts once its bytes have left the host; the chip may
// still hold a FIFO's worth of them. They drain slowest at the measured pace.
constexpr double WriteFifoDrainMs(std::int32_t rate) {
  return 1000.0 * ftdi::kWriteFifoBytes / (static_cast<double>(ftdi::kMeasuredPinPace) * rate);
}

// The longest `states` pin states may take on any FT232R: FTDI's errata let
// a single state last up to a whole baud period. For an instruction short
// enough to sit in the FIFO whole (one EEPROM byte) at a slow rate this is
// more than the drain above plus the margin.
constexpr double SlowestStatesMs(std::size_t states, std::int32_t rate) {
  return 1000.0 * static_cast<double>(states) / rate;
}

}  // namespace isp
