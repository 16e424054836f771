// The HEX loader on arbitrary bytes. The input is handed over exactly as
// libFuzzer gives it, and every line is also checked from a buffer of
// exactly its own length, so AddressSanitizer sees any read past a line or
// the file and any write past FlashImage or EepromImage, in the window's
// layout and in the command line's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "isp/hex_record.h"
#include "tests/support/view_fakes.h"

namespace {

void CheckEveryLineAlone(std::string_view text) {
  isp::HexTextReader reader(text);
  std::string line;
  isp::HexRecord record;
  while (reader.next(line) == isp::LineRead::kLine) {
    if (line.size() > isp::kHexLineKeep) std::abort();
    const std::unique_ptr<char[]> exact(new char[line.size()]);
    std::memcpy(exact.get(), line.data(), line.size());
    const isp::HexRecordCheck check = isp::ParseHexRecord({exact.get(), line.size()}, record);
    if (check.fault == isp::HexFault::kNone &&
        line.size() != isp::kRecordMinLength + 2u * record.count) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckEveryLineAlone(text);

  isp::HexTextReader reader(text);
  test_support::HexMemoryView view;
  isp::FlashImage image;
  const bool loaded = isp::LoadHexLines(reader, image, view);

  if (image.highestAddress >= isp::kFlashSize) std::abort();
  // Exactly one message for a failed load, none for a good one.
  if (view.messages.size() != (loaded ? 0u : 1u)) std::abort();
  // The 260-line rule bounds the listing: at most 261 lines before a record
  // of two lines and the end record, and no line longer than 239 listed bytes.
  if (view.lines.size() > 264) std::abort();
  for (const std::string& line : view.lines) {
    if (line.size() > 5 + 3 * 239) std::abort();
  }

  // The command line's layouts: a whole program, and an EEPROM file.
  for (const bool withFlash : {true, false}) {
    isp::HexTextReader again(text);
    test_support::HexMemoryView eepromView;
    isp::EepromImage eeprom;
    const bool both = isp::LoadHexLines(
        again, isp::HexDestination{withFlash ? &image : nullptr, &eeprom}, eepromView);
    if (image.highestAddress >= isp::kFlashSize) std::abort();
    if (eepromView.messages.size() != (both ? 0u : 1u)) std::abort();
    for (int a = 0; a < isp::kEepromSize; ++a) {
      if (!eeprom.loaded.test(static_cast<std::size_t>(a)) && eeprom.bytes[a] != 0xFF) {
        std::abort();
      }
    }
  }
  return 0;
}
