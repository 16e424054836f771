// ProgramFlash: erase the target, then one page per batch. The waits are
// busy-waits, except the window's two sleeps that let the thread go; the
// window only gets its events at the pumpMessages calls.
#include "isp/flash_upload.h"

#include <algorithm>

#include "isp/atmega32.h"
#include "isp/flash_page.h"
#include "isp/programming_session.h"
#include "isp/read_back_rate.h"
#include "isp/target_signature.h"
#include "isp/upload_verify.h"

namespace isp {

namespace {

// The window's pauses that let the thread go: before the first page, and
// after each page once its write has had its busy wait.
constexpr int kBeforePagesSleepMs = 100;
constexpr int kAfterPageSleepMs = 20;

// One pass from entering programming mode to letting the target go.
struct UploadPass {
  Pacing pacing;
  std::int32_t rate;  // the pages' rate; 0: the clock-safe rate the low fuse gives
  DifferenceBox box;
};

enum class PassEnd { kVerified, kDiffered, kFailed };

// Chip Erase. The erase needs tWD_ERASE (9 ms) before the first page may be
// loaded; both pacings' waits cover that.
bool Erase(Programmer& programmer, Pacing pacing) {
  IspLink& link = programmer.link();
  link.exchangeByte(0xAC);
  link.exchangeByte(0x80);
  link.exchangeByte(0x00);
  link.exchangeByte(0x00);
  if (link.unit().commandFailed()) return false;
  programmer.waits().busyWait(pacing == Pacing::kWindow ? kAfterEraseMs : kFastAfterEraseMs);
  return true;
}

// Every page of the image that is not blank, then the verify.
PassEnd WritePagesAndVerify(Programmer& programmer, FlashUploadView& view, const UploadPass& pass,
                            std::int32_t rate) {
  IspLink& link = programmer.link();
  D2xxUnit& unit = programmer.unit();
  const bool window = pass.pacing == Pacing::kWindow;
  const int pages = PageCount(programmer.image());
  if (!unit.commandFailed()) {
    if (window) programmer.waits().sleep(kBeforePagesSleepMs);
    view.setProgressMaximum(pages);
  }
  for (int p = 0; p < pages && !unit.commandFailed(); ++p) {
    if (PageIsBlank(programmer.image(), p)) {  // erased already: nothing to send or wait for
      view.setProgressPosition(p + 1);
      continue;
    }
    QueuePage(link, programmer.image(), p);
    link.sendQueued(rate);  // one write for the whole page
    if (unit.commandFailed()) break;
    // tWD_FLASH is 4.5 ms; the page is written while we wait here. The wait
    // starts once the page has left the host: the datasheet's pacing adds
    // what may still be in the chip's FIFO.
    if (window) {
      programmer.waits().busyWait(kAfterPageMs);
      view.setProgressPosition(p + 1);
      programmer.waits().sleep(kAfterPageSleepMs);
    } else {
      programmer.waits().busyWait(kFastAfterPageMs + WriteFifoDrainMs(rate));
      view.setProgressPosition(p + 1);
    }
    programmer.ui().pumpMessages();
    programmer.ui().discardTerminalInput();
  }
  if (unit.anyCallFailed()) return PassEnd::kFailed;
  const bool verified = VerifyFlash(programmer, view, pages, pass.box);
  if (unit.anyCallFailed()) return PassEnd::kFailed;
  if (verified) return PassEnd::kVerified;
  return pass.box == DifferenceBox::kQuiet ? PassEnd::kDiffered : PassEnd::kFailed;
}

// The signature check, the pages' rate, Chip Erase, the pages and the
// verify; a target that is not an ATmega32 is not erased. `clockSafeRate`
// receives the rate the low fuse allows when the pass reads it.
PassEnd RunPass(Programmer& programmer, FlashUploadView& view, const UploadPass& pass,
                std::int32_t* clockSafeRate) {
  const ProgrammingSession session(programmer, pass.pacing);
  PassEnd end = PassEnd::kFailed;
  if (session.entered()) {
    view.setStatusText(kUploadRunning);
    programmer.ui().pumpMessages();
    std::int32_t rate = pass.rate;
    bool ready = CheckTargetSignature(programmer);
    if (ready && rate == 0) {
      // The rate that keeps every SCK phase twice what the target's clock
      // needs at pace 16, also where that is below kPageRate: a factory
      // 1 MHz chip at pace 16 misses edges at 38400, and a page it took
      // wrongly costs a whole second pass.
      *clockSafeRate = ChooseReadBackRate(programmer.link());
      rate = *clockSafeRate;
      ready = !programmer.unit().commandFailed();
    }
    if (ready && Erase(programmer, pass.pacing)) {
      end = WritePagesAndVerify(programmer, view, pass, rate);
    }
  }
  // As the window always did: the outcome shows before the target is let go.
  if (end != PassEnd::kDiffered) {
    view.setStatusText(end == PassEnd::kVerified ? kUploadOk : kUploadFailed);
  }
  return end;
}

}  // namespace

int PageCount(const FlashImage& image) {
  return image.highestAddress / (2 * PageWords) + 1;
}

void ProgramFlash(Programmer& programmer, FlashUploadView& view, Pacing pacing) {
  D2xxUnit& unit = programmer.unit();
  // The first failed chip call shows its box and ends the run; only the
  // release of the target is still tried.
  const CommandScope command(unit);
  unit.clearFailedCalls();
  PassEnd end = PassEnd::kFailed;
  if (pacing == Pacing::kWindow) {
    end = RunPass(programmer, view, {Pacing::kWindow, kPageRate, DifferenceBox::kShown}, nullptr);
  } else {
    std::int32_t clockSafeRate = kSafeReadBackRate;
    end = RunPass(programmer, view, {Pacing::kDatasheet, 0, DifferenceBox::kQuiet}, &clockSafeRate);
    // Serial programming only clears bits and erases the whole chip: a page
    // that took the fast rate badly is mended by writing everything again,
    // from a new reset pulse, at the slower rate and with the window's waits.
    if (end == PassEnd::kDiffered) {
      end = RunPass(programmer, view,
                    {Pacing::kWindow, std::min(kPageRate, clockSafeRate), DifferenceBox::kShown},
                    nullptr);
    }
  }
  view.setProgressPosition(0);
  // A failure while letting the target go still leaves it unreleased.
  if (end == PassEnd::kVerified && unit.anyCallFailed()) view.setStatusText(kUploadFailed);
}

}  // namespace isp
