// ProgramFlash: erase the target, then one page per batch. The waits are
// busy-waits, except the two sleeps that let the thread go; the window only
// gets its events at the pumpMessages calls.
#include "isp/flash_upload.h"

#include "isp/atmega32.h"
#include "isp/flash_page.h"
#include "isp/programming_session.h"
#include "isp/target_signature.h"
#include "isp/upload_verify.h"

namespace isp {

namespace {

// The pauses that let the thread go: before the first page, and after each
// page once its write has had its busy wait.
constexpr int kBeforePagesSleepMs = 100;
constexpr int kAfterPageSleepMs = 20;

// The signature check, then Chip Erase; a target that is not an ATmega32 is
// not erased. The erase needs tWD_ERASE (9 ms) before the first page may be
// loaded; kAfterEraseMs covers that.
bool CheckAndErase(Programmer& programmer) {
  IspLink& link = programmer.link();
  if (!CheckTargetSignature(programmer)) return false;
  link.exchangeByte(0xAC);
  link.exchangeByte(0x80);
  link.exchangeByte(0x00);
  link.exchangeByte(0x00);
  if (link.unit().commandFailed()) return false;
  programmer.waits().busyWait(kAfterEraseMs);
  return true;
}

// Every page of the image that is not blank, then the verify: true when the
// target's flash holds the image and no chip call failed.
bool WritePagesAndVerify(Programmer& programmer, FlashUploadView& view) {
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  const int pages = PageCount(programmer.image());
  if (!unit.commandFailed()) {
    programmer.waits().sleep(kBeforePagesSleepMs);
    view.setProgressMaximum(pages);
  }
  for (int p = 0; p < pages && !unit.commandFailed(); ++p) {
    if (PageIsBlank(programmer.image(), p)) {  // erased already: nothing to send or wait for
      view.setProgressPosition(p + 1);
      continue;
    }
    QueuePage(link, programmer.image(), p);
    link.sendQueued(kPageRate);  // 38400: one write for the whole page
    if (unit.commandFailed()) break;
    // tWD_FLASH is 4.5 ms; the page is written while we wait here.
    programmer.waits().busyWait(kAfterPageMs);
    view.setProgressPosition(p + 1);
    programmer.waits().sleep(kAfterPageSleepMs);
    programmer.ui().pumpMessages();
    programmer.ui().discardTerminalInput();
  }
  return !unit.anyCallFailed() && VerifyFlash(programmer, view, pages) && !unit.anyCallFailed();
}

}  // namespace

int PageCount(const FlashImage& image) {
  return image.highestAddress / (2 * PageWords) + 1;
}

void ProgramFlash(Programmer& programmer, FlashUploadView& view) {
  D2xxUnit& unit = programmer.unit();
  // The first failed chip call shows its box and ends the run; only the
  // release of the target is still tried.
  const CommandScope command(unit);
  unit.clearFailedCalls();
  bool succeeded = false;
  {
    const ProgrammingSession session(programmer);
    if (!session.entered()) {
      view.setStatusText(kUploadFailed);
    } else {
      view.setStatusText(kUploadRunning);
      programmer.ui().pumpMessages();
      if (!CheckAndErase(programmer)) {
        view.setStatusText(kUploadFailed);
      } else {
        succeeded = WritePagesAndVerify(programmer, view);
        view.setStatusText(succeeded ? kUploadOk : kUploadFailed);
      }
    }
  }
  view.setProgressPosition(0);
  // A failure while letting the target go still leaves it unreleased.
  if (succeeded && unit.anyCallFailed()) view.setStatusText(kUploadFailed);
}

}  // namespace isp
