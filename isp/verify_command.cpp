#include "isp/verify_command.h"

#include <optional>

#include "isp/programming_session.h"
#include "isp/target_identity.h"
#include "isp/upload_verify.h"

namespace isp {

void CheckFlash(Programmer& programmer, FlashUploadView& view, Pacing pacing) {
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  unit.clearFailedCalls();
  bool succeeded = false;
  {
    const ProgrammingSession session(programmer, pacing);
    const std::optional<TargetIdentity> start =
        session.entered() ? CheckReadableTarget(programmer) : std::nullopt;
    if (start) {
      succeeded = VerifyFlash(programmer, view, PageCount(programmer.image()));
      // Also after a difference: a target that left programming mode is the
      // reason, not the flash.
      if (!programmer.unit().commandFailed()) {
        succeeded = CheckSameTarget(programmer, *start) && succeeded;
      }
    }
  }
  // A failed call anywhere, letting the target go included, is no "  ok  ".
  view.setStatusText(succeeded && !unit.anyCallFailed() ? kUploadOk : kUploadFailed);
}

}  // namespace isp
