#include "isp/flash_lock.h"

#include <cstdio>

namespace isp {
namespace {

constexpr std::uint8_t kReadLockBits = 0x58;
constexpr std::uint8_t kLb2 = 0x02;  // programmed (0): verification disabled

}  // namespace

std::string FlashLockProblem(std::uint8_t lock) {
  if ((lock & kLb2) != 0) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                "Lock-Bits 0x%02X: der Chip ist gegen Auslesen gesperrt (Modus 3), der Flash "
                "liest sich nur als 0xFF; erst das Löschen beim Flashen hebt die Sperre auf",
                lock);
  return text;
}

bool CheckFlashReadable(Programmer& programmer) {
  IspLink& link = programmer.link();
  link.exchangeByte(kReadLockBits);
  link.exchangeByte(0x00);
  link.exchangeByte(0x00);
  link.exchangeByte(0x00);
  const auto lock = static_cast<std::uint8_t>(link.readBackByte());
  // A failed chip call has shown its own box; the byte means nothing then.
  if (programmer.unit().commandFailed()) return false;
  const std::string problem = FlashLockProblem(lock);
  if (problem.empty()) return true;
  programmer.ui().showErrorBox(problem);
  return false;
}

}  // namespace isp
