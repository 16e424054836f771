// ProgramFlash: erase the target, then one page per batch. The waits are
// SERVA's busy-wait DELAY, except the three sleeps that let the thread go;
// the window only gets its events at the PumpMessages calls.
#include "isp/flash_upload.h"

#include <chrono>
#include <thread>

#include "isp/command_ui.h"
#include "isp/d2xx_unit.h"
#include "isp/flash_page.h"
#include "isp/fuse_presets.h"
#include "isp/hex_loader.h"
#include "isp/isp_link.h"
#include "serialline/serva.h"

namespace isp {

namespace {

constexpr const char* kStatusRunning = " ........";
constexpr const char* kStatusOk = "  ok  ";
constexpr const char* kStatusFailed = " Fehler";

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The fourth byte of Programming Enable, then Chip Erase. The erase needs
// tWD_ERASE (9 ms) before the first page may be loaded; the 10 ms after it
// covers that.
void FinishProgrammingMode() {
  ExchangeByte(0x00);
  DELAY(10);
  ExchangeByte(0xAC);
  ExchangeByte(0x80);
  ExchangeByte(0x00);
  ExchangeByte(0x00);
  DELAY(10);
}

void ReleaseTarget(FlashUploadView& view) {
  // RESET goes high with SCK (and, after the last byte clocked, MOSI) low,
  // so the target starts its new program as soon as the chip lets go.
  DriveSck(0);
  DELAY(50);
  DriveReset(1);
  Sleep(50);
  view.setProgressPosition(0);
  DELAY(50);
  ReleaseLink();
}

}  // namespace

int PageCount() {
  return HighestAddress / (2 * PageWords) + 1;
}

void ProgramFlash(FlashUploadView& view) {
  // Every failed chip call is shown in its box as it happens and the run
  // goes on; it only decides the outcome here at the end.
  ClearFailedCalls();
  bool succeeded = false;
  if (!EnterProgramming()) {
    view.setStatusText(kStatusFailed);
  } else {
    view.setStatusText(kStatusRunning);
    PumpMessages();
    FinishProgrammingMode();

    const int pages = PageCount();
    Sleep(100);
    view.setProgressMaximum(pages);
    for (int p = 0; p < pages; ++p) {
      QueuePage(p);
      SendQueued(kPageRate);  // 38400: one write for the whole page
      // tWD_FLASH is 4.5 ms; the page is written while we wait here.
      DELAY(20);
      view.setProgressPosition(p + 1);
      Sleep(20);
      PumpMessages();
      CLEARBUFFER();
    }
    succeeded = !AnyCallFailed();
    view.setStatusText(succeeded ? kStatusOk : kStatusFailed);
  }
  ReleaseTarget(view);
  // A failure while letting the target go still leaves it unreleased.
  if (succeeded && AnyCallFailed()) view.setStatusText(kStatusFailed);
}

}  // namespace isp
