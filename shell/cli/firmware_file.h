// The file a programming command names, loaded for it: avr-gcc's ELF file
// (told by its first four bytes, whatever its name) or Intel HEX, into the
// flash image and the EEPROM image. Each refusal is one error line that
// names the file; the caller then ends with its own outcome line.
#pragma once

#include <string>

#include "isp/eeprom_image.h"
#include "isp/flash_image.h"
#include "shell/cli/console.h"

namespace cli {

enum class FileUse {
  // flash and verify: the flash, and the EEPROM part of a whole program
  // (ELF .eeprom, HEX records at 0x810000). A .eep file is refused with a
  // line that points to torvik eeprom; so is a file with EEPROM data alone.
  kFlash,
  // eeprom write and verify: the EEPROM alone (HEX from 0 to 0x3FF or at
  // 0x810000, ELF .eeprom); a file without EEPROM data is refused.
  kEeprom,
};

// True when loaded; `flash` and `eeprom` hold the file's bytes then, and a
// line has said what the file holds.
bool LoadFirmwareFile(Console& console, const std::string& file, FileUse use,
                      isp::FlashImage& flash, isp::EepromImage& eeprom);

// avr-objcopy's name for an EEPROM file: ".eep", in either case.
bool IsEepromFileName(const std::string& file);

// "12 Bytes, EEPROM-Adresse 0x000 bis 0x00B" for the lines of the commands.
std::string EepromRangeText(const isp::EepromImage& eeprom);

}  // namespace cli
