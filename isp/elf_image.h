// An avr-gcc ELF file as the board tool takes it: the flash bytes of its
// loadable sections (.text, .data at its load address in the flash) and the
// EEPROM bytes of .eeprom (load address 0x810000), read with libelf. Checked
// before anything is stored: a linked 32-bit little-endian AVR program
// (EM_AVR, avr5 as the ATmega32's core), built for the ATmega32 where the
// file says its device (avr-gcc's device note, the .signature section),
// every section within its memory and none overlapping another. The fuse
// and lock sections (.fuse, .lock) are not written; the caller says so.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "isp/eeprom_image.h"
#include "isp/flash_image.h"

namespace isp {

// A file larger than this is refused before it is read: a program for a
// 32 KB flash with all its debugging sections stays far below.
inline constexpr std::uint64_t kElfFileLimit = 64u << 20;

// True when `start` begins as every ELF file does (0x7F 'E' 'L' 'F').
bool LooksLikeElf(std::span<const std::uint8_t> start);

struct ElfNotes {
  bool flash = false;   // a flash section with bytes
  bool eeprom = false;  // .eeprom with bytes
  // The sections with bytes that the tool does not write (".fuse", ".lock").
  std::vector<std::string> unwritten;
};

// Fills `flash` and `eeprom` (both reset first) from the file's bytes. False
// with `*error` set to the German reason when the file is refused; the
// images mean nothing then.
bool ReadElfImage(std::span<const std::uint8_t> file, FlashImage& flash, EepromImage& eeprom,
                  ElfNotes* notes, std::string* error);

}  // namespace isp
