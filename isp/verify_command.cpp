#include "isp/verify_command.h"

#include "isp/flash_lock.h"
#include "isp/programming_session.h"
#include "isp/target_signature.h"
#include "isp/upload_verify.h"

namespace isp {

void CheckFlash(Programmer& programmer, FlashUploadView& view, Pacing pacing) {
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  unit.clearFailedCalls();
  bool succeeded = false;
  {
    const ProgrammingSession session(programmer, pacing);
    succeeded = session.entered() && CheckTargetSignature(programmer) &&
                CheckFlashReadable(programmer) &&
                VerifyFlash(programmer, view, PageCount(programmer.image()));
  }
  // A failed call anywhere, letting the target go included, is no "  ok  ".
  view.setStatusText(succeeded && !unit.anyCallFailed() ? kUploadOk : kUploadFailed);
}

}  // namespace isp
