#include "isp/eeprom_memory.h"

#include <algorithm>
#include <cstdio>

#include "isp/atmega32.h"
#include "isp/fuse_read.h"
#include "isp/read_program_memory.h"

namespace isp {

std::array<std::uint8_t, 4> ReadEepromInstruction(int address) {
  return {kReadEeprom, static_cast<std::uint8_t>((address >> 8) & 0x03),
          static_cast<std::uint8_t>(address & 0xFF), 0x00};
}

std::array<std::uint8_t, 4> WriteEepromInstruction(int address, std::uint8_t value) {
  return {kWriteEeprom, static_cast<std::uint8_t>((address >> 8) & 0x03),
          static_cast<std::uint8_t>(address & 0xFF), value};
}

std::vector<std::uint8_t> ReadEepromBytes(IspLink& link, const std::vector<int>& addresses,
                                          std::int32_t rate) {
  std::vector<std::uint8_t> stream;
  stream.reserve(4 * addresses.size());
  for (int address : addresses) {
    for (std::uint8_t b : ReadEepromInstruction(address)) stream.push_back(b);
  }
  return ReadInstructionAnswers(link, stream, rate);
}

void WriteEepromBytes(Programmer& programmer, const EepromImage& image,
                      const std::vector<int>& addresses, std::int32_t rate, Pacing pacing,
                      const std::function<void(int address)>& written) {
  if (addresses.empty()) return;
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  // The window's fixed wait, or tWD_EEPROM once the byte has left the host
  // and its 96 states have reached the pins: the FIFO's drain at the
  // measured pace plus the margin, or, at a slow rate, the longest the
  // states may take on a chip that clocks them unevenly.
  auto waitAfter = [&](std::size_t states) {
    if (pacing == Pacing::kWindow) return kAfterEepromByteMs;
    return kEepromWriteNeedMs +
           std::max(kDatasheetMarginMs + WriteFifoDrainMs(rate), SlowestStatesMs(states, rate));
  };
  unit.openDevice();
  unit.setDeviceBitMode(kDirectionMask, ftdi::kBitModeAsyncBang);
  unit.setDeviceRate(rate);
  // RESET and SCK low, as for every instruction: the target listens only
  // while held in reset.
  link.setPinImage(0);
  for (int address : addresses) {
    if (unit.commandFailed()) break;
    link.clearQueue();
    for (std::uint8_t b :
         WriteEepromInstruction(address, image.bytes[static_cast<std::size_t>(address)])) {
      link.shiftOutQueued(b);
    }
    unit.writeDevice(static_cast<std::uint32_t>(link.queueFill()));
    if (unit.commandFailed()) break;
    programmer.waits().busyWait(waitAfter(static_cast<std::size_t>(link.queueFill())));
    if (written) written(address);
  }
  unit.closeDevice();
}

std::string EepromLockProblem(std::uint8_t lock, bool writing) {
  if (writing ? !ProgrammingLocked(lock) : !ReadingLocked(lock)) return {};
  char text[240];
  if (writing) {
    std::snprintf(text, sizeof text,
                  "Lock-Bits 0x%02X: der Chip ist gegen Programmieren gesperrt (Modus %d), das "
                  "EEPROM nimmt nichts an; erst das Löschen beim Flashen hebt die Sperre auf (es "
                  "löscht auch das EEPROM, außer mit EESAVE)",
                  lock, LockModeOf(lock));
  } else {
    std::snprintf(text, sizeof text,
                  "Lock-Bits 0x%02X: der Chip ist gegen Auslesen gesperrt (Modus 3), das EEPROM "
                  "liest sich nur als 0xFF; erst das Löschen beim Flashen hebt die Sperre auf",
                  lock);
  }
  return text;
}

bool CheckEepromLock(Programmer& programmer, bool writing) {
  const std::uint8_t lock = ReadLockBits(programmer.link());
  // A failed chip call has shown its own box; the byte means nothing then.
  if (programmer.unit().commandFailed()) return false;
  const std::string problem = EepromLockProblem(lock, writing);
  if (problem.empty()) return true;
  programmer.ui().showErrorBox(problem);
  return false;
}

}  // namespace isp
