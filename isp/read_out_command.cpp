#include "isp/read_out_command.h"

#include <optional>
#include <vector>

#include "isp/programming_session.h"
#include "isp/read_back_rate.h"
#include "isp/read_program_memory.h"
#include "isp/target_identity.h"

namespace isp {
namespace {

constexpr int kPageBytes = 2 * PageWords;

// Pages into `into`; false at the first failed chip call.
bool ReadPages(Programmer& programmer, FlashUploadView& view, FlashBytes& into) {
  view.setStatusText(kReadingFlash);
  view.setProgressMaximum(kFlashPages);
  view.setProgressPosition(0);
  const std::int32_t rate = ChooseReadBackRate(programmer.link());
  std::vector<int> addresses(kPageBytes);
  for (int p = 0; p < kFlashPages; ++p) {
    for (int k = 0; k < kPageBytes; ++k)
      addresses[static_cast<std::size_t>(k)] = p * kPageBytes + k;
    const std::vector<std::uint8_t> page = ReadFlashBytes(programmer.link(), addresses, rate);
    // A failed call has shown its box; the bytes it missed read 0x00.
    if (programmer.unit().commandFailed()) return false;
    for (int k = 0; k < kPageBytes; ++k)
      into[static_cast<std::size_t>(p * kPageBytes + k)] = page[static_cast<std::size_t>(k)];
    view.setProgressPosition(p + 1);
    programmer.ui().pumpMessages();
  }
  return true;
}

}  // namespace

bool ReadOutFlash(Programmer& programmer, FlashUploadView& view, FlashBytes* flash, Pacing pacing) {
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  unit.clearFailedCalls();
  FlashBytes read{};
  bool succeeded = false;
  {
    const ProgrammingSession session(programmer, pacing);
    const std::optional<TargetIdentity> start =
        session.entered() ? CheckReadableTarget(programmer) : std::nullopt;
    // Nothing to compare the pages with: only the target's answers at the
    // end tell they came from its flash.
    succeeded = start && ReadPages(programmer, view, read) && CheckSameTarget(programmer, *start);
  }
  succeeded = succeeded && !unit.anyCallFailed();
  view.setStatusText(succeeded ? kUploadOk : kUploadFailed);
  if (succeeded && flash != nullptr) *flash = read;
  return succeeded;
}

}  // namespace isp
