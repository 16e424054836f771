/*
 * Turns a lock byte into the text of a box, or into an empty string when ReadingLocked does not
 * count it as locked.
 */
#include "isp/flash_lock.h"

#include <cstdio>

#include "isp/atmega32.h"

namespace isp {

std::string FlashLockProblem(std::uint8_t lock) {
  if (!ReadingLocked(lock)) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                "Lock-Bits 0x%02X: der Chip ist gegen Auslesen gesperrt (Modus 3), der Flash "
                "liest sich nur als 0xFF; erst das Löschen beim Flashen hebt die Sperre auf",
                lock);
  return text;
}

}  // namespace isp
