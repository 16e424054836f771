// The ELF reader on arbitrary bytes, as libelf meets a file chosen by
// mistake or cut short. A refused file names its reason; a read one fills
// only the flash and the EEPROM, within their sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "isp/elf_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  isp::FlashImage flash;
  isp::EepromImage eeprom;
  isp::ElfNotes notes;
  std::string error;
  const bool read = isp::ReadElfImage({data, size}, flash, eeprom, &notes, &error);
  if (read != error.empty()) std::abort();
  if (!read) return 0;
  if (flash.highestAddress >= isp::kFlashSize) std::abort();
  if (notes.flash != flash.loaded.any()) std::abort();
  if (notes.eeprom != eeprom.loaded.any()) std::abort();
  for (int a = 0; a < isp::kFlashSize; ++a) {
    if (!flash.loaded.test(static_cast<std::size_t>(a)) && flash.bytes[a] != 0xFF) std::abort();
  }
  return 0;
}
