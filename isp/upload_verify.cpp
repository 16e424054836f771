#include "isp/upload_verify.h"

#include <cstdio>
#include <vector>

#include "isp/read_back_rate.h"
#include "isp/read_program_memory.h"

namespace isp {
namespace {

// The positions in `addresses` whose byte in `found` is not the image's.
std::vector<std::size_t> Differences(const FlashImage& image, const std::vector<int>& addresses,
                                     const std::vector<std::uint8_t>& found) {
  std::vector<std::size_t> differing;
  for (std::size_t k = 0; k < addresses.size(); ++k) {
    if (found[k] != image.bytes[addresses[k]]) differing.push_back(k);
  }
  return differing;
}

}  // namespace

std::string VerifyMismatchText(int address, std::uint8_t found, std::uint8_t expected) {
  char text[64];
  std::snprintf(text, sizeof text, "Prüfen: Adresse 0x%04X enthält 0x%02X statt 0x%02X", address,
                found, expected);
  return text;
}

bool VerifyFlash(Programmer& programmer, FlashUploadView& view, int pages, DifferenceBox box) {
  const FlashImage& image = programmer.image();
  IspLink& link = programmer.link();
  view.setStatusText(kUploadVerifying);
  view.setProgressMaximum(pages);
  view.setProgressPosition(0);
  programmer.ui().pumpMessages();
  // Chosen at the first page with something to compare: a file that sets
  // no byte reads nothing, not even the fuse.
  std::int32_t rate = 0;
  for (int p = 0; p < pages; ++p) {
    std::vector<int> addresses;
    for (int a = 2 * PageWords * p; a < 2 * PageWords * (p + 1); ++a) {
      if (image.loaded.test(a)) addresses.push_back(a);
    }
    // A page the file did not touch has nothing to compare.
    if (!addresses.empty()) {
      if (rate == 0) rate = ChooseReadBackRate(link);
      std::vector<std::uint8_t> found = ReadFlashBytes(link, addresses, rate);
      // A failed chip call has shown its own box and ended the command.
      if (programmer.unit().commandFailed()) return false;
      std::vector<std::size_t> differing = Differences(image, addresses, found);
      if (!differing.empty() && rate > kSafeReadBackRate) {
        // A board whose wiring or supply is marginal may misread at the fast
        // rate what it holds: the safe rate decides, and reads the rest too.
        rate = kSafeReadBackRate;
        std::vector<int> again;
        for (std::size_t k : differing) again.push_back(addresses[k]);
        const std::vector<std::uint8_t> second = ReadFlashBytes(link, again, rate);
        if (programmer.unit().commandFailed()) return false;
        for (std::size_t j = 0; j < differing.size(); ++j) found[differing[j]] = second[j];
        differing = Differences(image, addresses, found);
      }
      if (!differing.empty()) {
        if (box == DifferenceBox::kQuiet) return false;
        const std::size_t k = differing.front();
        programmer.ui().showErrorBox(
            VerifyMismatchText(addresses[k], found[k], image.bytes[addresses[k]]));
        return false;
      }
    }
    view.setProgressPosition(p + 1);
    programmer.ui().pumpMessages();
  }
  return true;
}

}  // namespace isp
