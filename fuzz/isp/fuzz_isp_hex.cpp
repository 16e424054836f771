// The HEX loader on arbitrary bytes. The input is handed over exactly as
// libFuzzer gives it, and every line is also checked from a buffer of
// exactly its own length, so AddressSanitizer sees any read past a line or
// the file and any write past FlashImage.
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
  return 0;
}
