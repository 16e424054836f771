/*
 * Reads chosen EEPROM bytes back and compares them with an image, as a step of a write or as a
 * command of its own. The command opens a programming session, checks the target, hands over to
 * the comparison and then confirms that the same target still answers. Reading goes in blocks of
 * addresses into an array indexed by EEPROM address, so found and expected bytes share an index.
 * CheckEeprom enters programming mode itself; the reading and comparing functions need it to be on
 * already.
 */
#include "isp/eeprom_verify.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "isp/eeprom_memory.h"
#include "isp/programming_session.h"
#include "isp/read_back_rate.h"
#include "isp/target_identity.h"
#include "isp/target_signature.h"

namespace isp {
namespace {

constexpr int kPagesPerRead = 32;  // 128 bytes, as a flash page's read-back

std::vector<int> Addresses(const std::bitset<kEepromSize>& which, int first, int end) {
  std::vector<int> addresses;
  for (int a = first; a < end; ++a) {
    if (which.test(static_cast<std::size_t>(a))) addresses.push_back(a);
  }
  return addresses;
}

// The result is ascending, so its front is the lowest differing address, the one the box names.
std::vector<int> Differing(const EepromImage& image, const EepromImage::Bytes& found) {
  std::vector<int> differing;
  for (int a = 0; a < kEepromSize; ++a) {
    const auto k = static_cast<std::size_t>(a);
    if (image.loaded.test(k) && found[k] != image.bytes[k]) differing.push_back(a);
  }
  return differing;
}

}  // namespace

std::string EepromMismatchText(int address, std::uint8_t found, std::uint8_t expected) {
  char text[80];
  std::snprintf(text, sizeof text, "Prüfen: EEPROM-Adresse 0x%03X enthält 0x%02X statt 0x%02X",
                address, found, expected);
  return text;
}

bool ReadEepromPages(Programmer& programmer, FlashUploadView& view,
                     const std::bitset<kEepromSize>& which, int pages, std::int32_t rate,
                     EepromImage::Bytes& into) {
  view.setProgressMaximum(pages);
  view.setProgressPosition(0);
  programmer.ui().pumpMessages();
  for (int first = 0; first < pages; first += kPagesPerRead) {
    // With 40 pages the rounds cover pages 0 to 31 and 32 to 39, that is addresses 0 to 127 and
    // 128 to 159.
    const int end = std::min(first + kPagesPerRead, pages);
    const std::vector<int> addresses =
        Addresses(which, first * kEepromPageBytes, end * kEepromPageBytes);
    // A block in which `which` names no address costs no chip access, yet the bar still moves past
    // it.
    if (!addresses.empty()) {
      const std::vector<std::uint8_t> found = ReadEepromBytes(programmer.link(), addresses, rate);
      if (programmer.unit().commandFailed()) return false;
      for (std::size_t k = 0; k < addresses.size(); ++k) {
        into[static_cast<std::size_t>(addresses[k])] = found[k];
      }
    }
    view.setProgressPosition(end);
    programmer.ui().pumpMessages();
  }
  return true;
}

bool VerifyEeprom(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                  std::int32_t rate, DifferenceBox box) {
  view.setStatusText(kUploadVerifying);
  programmer.ui().pumpMessages();
  if (image.empty()) return true;  // nothing to compare, not even the fuse to read
  if (rate == 0) rate = ChooseReadBackRate(programmer.link());
  EepromImage::Bytes found{};
  if (!ReadEepromPages(programmer, view, image.loaded, image.pageCount(), rate, found)) {
    return false;
  }
  std::vector<int> differing = Differing(image, found);
  if (!differing.empty() && rate > kSafeReadBackRate) {
    // A marginal board may misread at the fast rate what it holds: the
    // safe rate decides.
    const std::vector<std::uint8_t> again =
        ReadEepromBytes(programmer.link(), differing, kSafeReadBackRate);
    if (programmer.unit().commandFailed()) return false;
    // Only the doubtful bytes are replaced; the others matched already, so comparing the whole
    // image again leaves just those that were wrong at both rates.
    for (std::size_t k = 0; k < differing.size(); ++k) {
      found[static_cast<std::size_t>(differing[k])] = again[k];
    }
    differing = Differing(image, found);
  }
  if (differing.empty()) return true;
  if (box == DifferenceBox::kShown) {
    const auto a = static_cast<std::size_t>(differing.front());
    programmer.ui().showErrorBox(EepromMismatchText(differing.front(), found[a], image.bytes[a]));
  }
  return false;
}

void CheckEeprom(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                 Pacing pacing) {
  D2xxUnit& unit = programmer.unit();
  const CommandScope command(unit);
  unit.clearFailedCalls();
  bool succeeded = false;
  {
    // The inner block ends the session before the status is chosen, so a call that fails on the
    // way out still gives kUploadFailed.
    const ProgrammingSession session(programmer, pacing);
    const std::optional<TargetIdentity> start =
        session.entered() ? CheckEepromReadableTarget(programmer) : std::nullopt;
    if (start) {
      succeeded = VerifyEeprom(programmer, image, view, 0, DifferenceBox::kShown);
      // Also after a difference: a target that left programming mode is the
      // cause to name, not the bytes it no longer gave.
      if (!programmer.unit().commandFailed()) {
        // CheckSameTarget stands first in the && so that it runs even when the comparison has
        // failed.
        succeeded = CheckSameTarget(programmer, *start) && succeeded;
      }
    }
  }
  view.setStatusText(succeeded && !unit.anyCallFailed() ? kUploadOk : kUploadFailed);
}

}  // namespace isp
