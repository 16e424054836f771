// Reading the target's flash back in serial programming mode: Read Program
// Memory (20 for the low byte of a word, 28 for the high byte; word address
// high, word address low, and the byte comes out on MISO during the fourth
// byte). Used by the verify after an upload; the target must be in
// programming mode and no longer busy with a write.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "isp/isp_link.h"

namespace isp {

inline constexpr std::uint8_t kReadProgramLow = 0x20;
inline constexpr std::uint8_t kReadProgramHigh = 0x28;

// The four bytes of Read Program Memory for byte address `address`.
std::array<std::uint8_t, 4> ReadProgramInstruction(int address);

// The flash bytes at `addresses`, in their order, read in one session with
// the chip at `rate` (see ChooseReadBackRate). A failed or short read gives
// 0x00 for the bytes it missed (and the unit has shown its box), never an
// earlier answer.
std::vector<std::uint8_t> ReadFlashBytes(IspLink& link, const std::vector<int>& addresses,
                                         std::int32_t rate);

// The same for any read instructions of four bytes whose answer comes in the
// fourth (Read EEPROM Memory as well): `stream` holds them one after the
// other, and the answers come in their order.
std::vector<std::uint8_t> ReadInstructionAnswers(IspLink& link,
                                                 const std::vector<std::uint8_t>& stream,
                                                 std::int32_t rate);

}  // namespace isp
