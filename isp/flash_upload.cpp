// ProgramFlash: erase the target, then one page per batch. The waits are
// busy-waits, except the three sleeps that let the thread go; the window
// only gets its events at the pumpMessages calls.
#include "isp/flash_upload.h"

#include "isp/flash_page.h"
#include "isp/flash_verify.h"
#include "isp/fuse_presets.h"
#include "isp/target_signature.h"

namespace isp {

namespace {

// The fourth byte of Programming Enable, the signature check, then Chip
// Erase; a target that is not an ATmega32 is not erased. The erase needs
// tWD_ERASE (9 ms) before the first page may be loaded; the 10 ms after it
// covers that.
bool FinishProgrammingMode(Programmer& programmer) {
  IspLink& link = programmer.link();
  link.exchangeByte(0x00);
  if (link.unit().commandFailed()) return false;
  programmer.waits().busyWait(10);
  if (!CheckTargetSignature(programmer)) return false;
  link.exchangeByte(0xAC);
  link.exchangeByte(0x80);
  link.exchangeByte(0x00);
  link.exchangeByte(0x00);
  if (link.unit().commandFailed()) return false;
  programmer.waits().busyWait(10);
  return true;
}

void ReleaseTarget(Programmer& programmer, FlashUploadView& view) {
  IspLink& link = programmer.link();
  Waits& waits = programmer.waits();
  const ReleaseScope release(link.unit());
  if (!release.active()) {
    view.setProgressPosition(0);
    return;
  }
  // RESET goes high with SCK (and, after the last byte clocked, MOSI) low,
  // so the target starts its new program as soon as the chip lets go.
  link.driveSck(0);
  waits.busyWait(50);
  link.driveReset(1);
  waits.sleep(50);
  view.setProgressPosition(0);
  waits.busyWait(50);
  link.releaseLink();
}

}  // namespace

int PageCount(const FlashImage& image) {
  return image.highestAddress / (2 * PageWords) + 1;
}

void ProgramFlash(Programmer& programmer, FlashUploadView& view) {
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  // The first failed chip call shows its box and ends the run; only the
  // release of the target is still tried.
  const CommandScope command(unit);
  unit.clearFailedCalls();
  bool succeeded = false;
  if (!EnterProgramming(programmer)) {
    view.setStatusText(kUploadFailed);
  } else {
    view.setStatusText(kUploadRunning);
    programmer.ui().pumpMessages();
    if (!FinishProgrammingMode(programmer)) {
      view.setStatusText(kUploadFailed);
      ReleaseTarget(programmer, view);
      return;
    }

    const int pages = PageCount(programmer.image());
    if (!unit.commandFailed()) {
      programmer.waits().sleep(100);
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
      programmer.waits().busyWait(20);
      view.setProgressPosition(p + 1);
      programmer.waits().sleep(20);
      programmer.ui().pumpMessages();
      programmer.ui().discardTerminalInput();
    }
    succeeded =
        !unit.anyCallFailed() && VerifyFlash(programmer, view, pages) && !unit.anyCallFailed();
    view.setStatusText(succeeded ? kUploadOk : kUploadFailed);
  }
  ReleaseTarget(programmer, view);
  // A failure while letting the target go still leaves it unreleased.
  if (succeeded && unit.anyCallFailed()) view.setStatusText(kUploadFailed);
}

}  // namespace isp
