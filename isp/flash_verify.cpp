/*
 * Reads the flash back page by page and compares it with the programmer's image, asking only for
 * the bytes that the image marks as loaded. The first difference or failed chip call ends the run
 * with false. Progress and window events are served between pages.
 */
#include "isp/flash_verify.h"

#include <cstdio>
#include <vector>

#include "isp/flash_read.h"

namespace isp {

std::string VerifyMismatchText(int address, std::uint8_t found, std::uint8_t expected) {
  char text[64];
  std::snprintf(text, sizeof text, "Prüfen: Adresse 0x%04X enthält 0x%02X statt 0x%02X", address,
                found, expected);
  return text;
}

bool VerifyFlash(Programmer& programmer, FlashUploadView& view, int pages) {
  const FlashImage& image = programmer.image();
  view.setStatusText(kUploadVerifying);
  view.setProgressMaximum(pages);
  view.setProgressPosition(0);
  programmer.ui().pumpMessages();
  for (int p = 0; p < pages; ++p) {
    std::vector<int> addresses;
    // A page is 2 * 64 = 128 bytes, so page 3 covers byte addresses 384 to 511.
    for (int a = 2 * PageWords * p; a < 2 * PageWords * (p + 1); ++a) {
      if (image.loaded.test(a)) addresses.push_back(a);
    }
    // A page the file did not touch has nothing to compare.
    if (!addresses.empty()) {
      const std::vector<std::uint8_t> found = ReadFlashBytes(programmer.link(), addresses);
      // A failed chip call has shown its own box and ended the command.
      if (programmer.unit().commandFailed()) return false;
      // found runs parallel to addresses, so k pairs a byte read with its place in the image.
      for (std::size_t k = 0; k < addresses.size(); ++k) {
        const std::uint8_t expected = image.bytes[addresses[k]];
        if (found[k] != expected) {
          programmer.ui().showErrorBox(VerifyMismatchText(addresses[k], found[k], expected));
          return false;
        }
      }
    }
    view.setProgressPosition(p + 1);
    programmer.ui().pumpMessages();
  }
  return true;
}

}  // namespace isp
