/*
 * Reads the target's whole EEPROM within one programming command and measures how much of it is in
 * use. Bytes collect in a local buffer and reach the caller only after the closing identity check
 * and the failed-call record both pass.
 */
#include "isp/eeprom_read_out.h"

#include "isp/eeprom_memory.h"
#include "isp/eeprom_verify.h"
#include "isp/programming_session.h"
#include "isp/read_back_rate.h"
#include "isp/read_out_command.h"
#include "isp/target_identity.h"
#include "isp/target_signature.h"

namespace isp {

bool ReadOutEeprom(Programmer& programmer, FlashUploadView& view, EepromImage::Bytes* eeprom,
                   Pacing pacing) {
  D2xxUnit& unit = programmer.unit();
  // Outlives the session below, so the driver stays held until the session has been destroyed.
  const CommandScope command(unit);
  unit.clearFailedCalls();
  EepromImage::Bytes read{};
  bool succeeded = false;
  {
    const ProgrammingSession session(programmer, pacing);
    const std::optional<TargetIdentity> start =
        session.entered() ? CheckEepromReadableTarget(programmer) : std::nullopt;
    if (start) {
      view.setStatusText(kReadingFlash);
      const std::int32_t rate = ChooseReadBackRate(programmer.link());
      // A read-out has nothing to compare with: only a target that is still
      // the one it was at the start gave its EEPROM all along.
      succeeded = ReadEepromPages(programmer, view, std::bitset<kEepromSize>().set(),
                                  kEepromSize / kEepromPageBytes, rate, read) &&
                  CheckSameTarget(programmer, *start);
    }
  }
  // Checked after the session's scope, so chip calls that failed while it closed count too.
  succeeded = succeeded && !unit.anyCallFailed();
  view.setStatusText(succeeded ? kUploadOk : kUploadFailed);
  if (succeeded && eeprom != nullptr) *eeprom = read;
  return succeeded;
}

// A stored 0xFF counts as unused: data at 0 and 5 alone raises used twice and leaves lastUsed at
// 5.
EepromUse EepromUseOf(const EepromImage::Bytes& eeprom) {
  EepromUse use;
  for (int a = 0; a < kEepromSize; ++a) {
    if (eeprom[static_cast<std::size_t>(a)] != 0xFF) {
      ++use.used;
      use.lastUsed = a;
    }
  }
  return use;
}

}  // namespace isp
