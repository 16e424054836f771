/*
 * Brings the EEPROM to the bytes an image has loaded, in one or two passes that each run inside a
 * programming session of their own. A pass reads the loaded addresses, writes just those whose
 * value differs, then reads the loaded ones again to compare. Its result decides what follows: a
 * difference in the quiet first pass starts a second one, anything else ends the command. Both
 * passes add to the same counters.
 */
#include "isp/eeprom_upload.h"

#include <algorithm>
#include <vector>

#include "isp/eeprom_memory.h"
#include "isp/eeprom_verify.h"
#include "isp/programming_session.h"
#include "isp/read_back_rate.h"
#include "isp/read_out_command.h"
#include "isp/target_signature.h"

namespace isp {
namespace {

struct EepromPass {
  Pacing pacing;
  std::int32_t rate;  // the writes' rate; 0: the clock-safe rate of the low fuse
  DifferenceBox box;
};

enum class PassEnd { kVerified, kDiffered, kFailed };

PassEnd WriteAndVerify(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                       const EepromPass& pass, std::int32_t readRate, std::int32_t writeRate,
                       EepromWriteCount& count, bool firstPass) {
  const int pages = image.pageCount();
  view.setStatusText(kReadingFlash);
  EepromImage::Bytes held{};
  if (!ReadEepromPages(programmer, view, image.loaded, pages, readRate, held)) {
    return PassEnd::kFailed;
  }
  std::vector<int> differing;
  for (int a = 0; a < kEepromSize; ++a) {
    const auto k = static_cast<std::size_t>(a);
    if (image.loaded.test(k) && held[k] != image.bytes[k]) differing.push_back(a);
  }
  if (firstPass) {
    // Counted at the first look alone: a second pass would take the bytes the first one wrote for
    // unchanged. With 100 bytes loaded and 3 differing this gives 97.
    count.unchanged = static_cast<int>(image.loaded.count() - differing.size());
  }

  view.setStatusText(kUploadRunning);
  view.setProgressMaximum(pages);
  programmer.ui().pumpMessages();
  WriteEepromBytes(programmer, image, differing, writeRate, pass.pacing, [&](int address) {
    ++count.written;
    // Address 9 lies in page 2 and moves the bar to 3; pages without a difference are skipped.
    view.setProgressPosition(address / kEepromPageBytes + 1);
    programmer.ui().pumpMessages();
  });
  if (programmer.unit().anyCallFailed()) return PassEnd::kFailed;
  // With few or no differing bytes the callback leaves the bar short of its end.
  view.setProgressPosition(pages);
  const bool verified = VerifyEeprom(programmer, image, view, readRate, pass.box);
  // VerifyEeprom also returns false after a failed call, so that is ruled out first: kDiffered,
  // which leads to a retry, must mean a real difference.
  if (programmer.unit().anyCallFailed()) return PassEnd::kFailed;
  if (verified) return PassEnd::kVerified;
  return pass.box == DifferenceBox::kQuiet ? PassEnd::kDiffered : PassEnd::kFailed;
}

// `clockSafeRate` must not be null when `pass.rate` is 0; it is filled before such a pass can end
// in kDiffered, so the caller may use it for the next one.
PassEnd RunPass(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                const EepromPass& pass, std::int32_t* clockSafeRate, EepromWriteCount& count,
                bool firstPass) {
  const ProgrammingSession session(programmer, pass.pacing);
  PassEnd end = PassEnd::kFailed;
  if (session.entered() && CheckTargetSignature(programmer) && CheckEepromLock(programmer, true)) {
    std::int32_t readRate = pass.rate;
    std::int32_t writeRate = pass.rate;
    if (pass.rate == 0) {
      // The rate that keeps every SCK phase twice what the target's clock
      // needs at pace 16, also for the writes where it is below kPageRate: a
      // factory 1 MHz chip at pace 16 misses edges at 38400, as a flash page
      // does.
      *clockSafeRate = ChooseReadBackRate(programmer.link());
      readRate = *clockSafeRate;
      writeRate = *clockSafeRate;
    }
    if (!programmer.unit().commandFailed()) {
      end = WriteAndVerify(programmer, image, view, pass, readRate, writeRate, count, firstPass);
    }
  }
  // After kDiffered the status stays as it is, since another pass follows at once.
  if (end != PassEnd::kDiffered) {
    view.setStatusText(end == PassEnd::kVerified ? kUploadOk : kUploadFailed);
  }
  return end;
}

}  // namespace

void WriteEeprom(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                 Pacing pacing, EepromWriteCount* count) {
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  unit.clearFailedCalls();
  EepromWriteCount counted;
  PassEnd end = PassEnd::kFailed;
  if (pacing == Pacing::kWindow) {
    end = RunPass(programmer, image, view,
                  {Pacing::kWindow, kSafeReadBackRate, DifferenceBox::kShown}, nullptr, counted,
                  true);
  } else {
    std::int32_t clockSafeRate = kSafeReadBackRate;
    end = RunPass(programmer, image, view, {Pacing::kDatasheet, 0, DifferenceBox::kQuiet},
                  &clockSafeRate, counted, true);
    // A byte the fast rate wrote or read wrongly: a new reset pulse (a target
    // that missed an edge hears nothing until then) and the slower rate.
    if (end == PassEnd::kDiffered) {
      end = RunPass(programmer, image, view,
                    {Pacing::kWindow, std::min(kPageRate, clockSafeRate), DifferenceBox::kShown},
                    nullptr, counted, false);
    }
  }
  view.setProgressPosition(0);
  // RunPass sets its status while its session still exists; a call that fails as the session ends
  // is caught here.
  if (end == PassEnd::kVerified && unit.anyCallFailed()) view.setStatusText(kUploadFailed);
  if (count != nullptr) *count = counted;
}

}  // namespace isp
