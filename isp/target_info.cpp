// The reads need no wait of their own: only writes keep the ATmega busy.
#include "isp/target_info.h"

#include <algorithm>
#include <vector>

#include "isp/eeprom_memory.h"
#include "isp/programming_session.h"
#include "isp/read_back_rate.h"

namespace isp {
namespace {

// At the rate the low fuse just read allows, as every read-back goes.
EepromImage::Bytes ReadWholeEeprom(IspLink& link, std::uint8_t lowFuse) {
  const std::int32_t rate = FastestSafeReadRate(TargetClockHz(lowFuse));
  std::vector<int> addresses(kEepromSize);
  for (int a = 0; a < kEepromSize; ++a) addresses[static_cast<std::size_t>(a)] = a;
  const std::vector<std::uint8_t> bytes = ReadEepromBytes(link, addresses, rate);
  EepromImage::Bytes eeprom{};
  std::copy(bytes.begin(), bytes.end(), eeprom.begin());
  return eeprom;
}

}  // namespace

bool ReadTargetInfo(Programmer& programmer, TargetInfo* info) {
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  bool answered = false;
  {
    const ProgrammingSession session(programmer);
    answered = session.entered();
    if (answered) {
      TargetInfo read;
      read.signature = ReadSignature(link);
      read.fuses = ReadFuseBytes(link);
      if (!unit.commandFailed() && read.signature == kAtmega32Signature &&
          !ReadingLocked(read.fuses.lock)) {
        read.eeprom = ReadWholeEeprom(link, read.fuses.low);
        read.eepromRead = true;
      }
      if (!unit.commandFailed() && info != nullptr) *info = read;
    }
  }
  return answered && !unit.commandFailed();
}

}  // namespace isp
