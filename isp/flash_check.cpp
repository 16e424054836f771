#include "isp/flash_check.h"

#include "isp/flash_lock.h"
#include "isp/flash_verify.h"
#include "isp/fuse_presets.h"
#include "isp/target_signature.h"

namespace isp {
namespace {

// After the fourth byte of Programming Enable, as before the upload's erase.
constexpr double kAfterEnableMs = 10;

}  // namespace

void CheckFlash(Programmer& programmer, FlashUploadView& view) {
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  unit.clearFailedCalls();
  bool succeeded = false;
  if (EnterProgramming(programmer)) {
    link.exchangeByte(0x00);  // fourth byte of Programming Enable
    if (!unit.commandFailed()) programmer.waits().busyWait(kAfterEnableMs);
    succeeded = !unit.commandFailed() && CheckTargetSignature(programmer) &&
                CheckFlashReadable(programmer) &&
                VerifyFlash(programmer, view, PageCount(programmer.image()));
  }
  LeaveProgramming(programmer);
  // A failed call anywhere, letting the target go included, is no "  ok  ".
  view.setStatusText(succeeded && !unit.anyCallFailed() ? kUploadOk : kUploadFailed);
}

}  // namespace isp
