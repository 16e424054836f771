// The EEPROM in serial programming mode: Read EEPROM Memory (A0, two address
// bits, eight address bits, the byte out during the fourth byte) and Write
// EEPROM Memory (C0, the address, the byte). Each write keeps the chip busy
// for tWD_EEPROM (9 ms); the ATmega32 has no busy poll in serial mode, so
// the host waits that long before the next instruction.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "isp/eeprom_image.h"
#include "isp/programmer.h"
#include "isp/upload_pacing.h"

namespace isp {

inline constexpr std::uint8_t kReadEeprom = 0xA0;
inline constexpr std::uint8_t kWriteEeprom = 0xC0;

std::array<std::uint8_t, 4> ReadEepromInstruction(int address);
std::array<std::uint8_t, 4> WriteEepromInstruction(int address, std::uint8_t value);

// The EEPROM bytes at `addresses`, in their order, in one session at `rate`
// (ReadInstructionAnswers: 0x00 for what a failed call missed).
std::vector<std::uint8_t> ReadEepromBytes(IspLink& link, const std::vector<int>& addresses,
                                          std::int32_t rate);

// Writes image.bytes at each of `addresses`, in one session with the chip:
// asynchronous bit-bang at `rate`, one write of the instruction's 96 pin
// states per byte and nothing read back. After each write the host waits
// tWD_EEPROM and a margin (the window's pacing: kAfterEepromByteMs), plus
// what the chip's write FIFO may still hold at the slowest pin pace: a
// wait carried by idle pin states instead would have to be counted at the
// fastest pace an FT232R may have, four times too long on the usual chip.
// `written` is called after each byte with its address.
void WriteEepromBytes(Programmer& programmer, const EepromImage& image,
                      const std::vector<int>& addresses, std::int32_t rate, Pacing pacing,
                      const std::function<void(int address)>& written);

// Empty when the lock bits let the EEPROM be written (`writing`) or read;
// otherwise the text of the box. Mode 2 and 3 take no write, mode 3 reads
// every byte as 0xFF.
std::string EepromLockProblem(std::uint8_t lock, bool writing);
// Reads the lock bits and shows the box for a chip they lock; false then,
// and after a failed chip call.
bool CheckEepromLock(Programmer& programmer, bool writing);

}  // namespace isp
