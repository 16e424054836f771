// The HEX loader as the "Flash" tab runs it: arbitrary bytes written to a
// real file, chosen in the dialog and read through the file reader, so the
// opening, the kind and size checks and the line reading of a file on disk
// are all under AddressSanitizer.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "isp/hex_loader.h"
#include "tests/support/view_fakes.h"

namespace {

// One file for the whole run, rewritten for every input.
const std::string& FilePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz-hex-file-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(FilePath().c_str(), "wb");
  if (out == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);

  test_support::HexMemoryView view;
  view.dialogAnswer = FilePath();
  isp::FlashImage image;
  const isp::HexLoadResult result = isp::LoadHexFile(image, view);

  // A regular file is always read to a verdict: loaded with no message, or
  // refused with exactly one.
  if (result.kind == isp::HexLoadResult::kNotChosen) std::abort();
  if (view.messages.size() != (result ? 0u : 1u)) std::abort();
  if (image.highestAddress >= isp::kFlashSize) std::abort();
  return 0;
}
