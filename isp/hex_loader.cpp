#include "isp/hex_loader.h"

#include <unistd.h>

#include <cstdio>

#include "base/regular_file.h"
#include "isp/hex_line_reader.h"
#include "isp/hex_load_lines.h"
#include "isp/hex_load_messages.h"

namespace isp {

HexLoadResult LoadHexFile(FlashImage& image, HexLoaderView& view) {
  return LoadHexFile(HexDestination{&image, nullptr}, view);
}

HexLoadResult LoadHexFile(const HexDestination& destination, HexLoaderView& view) {
  const std::optional<std::string> path = view.runOpenDialog("*.hex");
  if (!path) return {HexLoadResult::kNotChosen};
  // Opened without blocking, so a FIFO cannot hold the window; what it is
  // decides before a byte is read. A file that cannot be opened ends the
  // command quietly; image and listing keep the last load.
  const base::OpenedFile opened = base::OpenRegularFile(*path);
  if (opened.notAFile()) {
    view.showMessage(NotAFileMessage(*path, opened.kind));
    return {HexLoadResult::kRefused};
  }
  if (!opened.ok()) return {HexLoadResult::kNotChosen};
  const int fd = opened.fd;
  if (opened.size > kHexFileLimit) {
    ::close(fd);
    view.showMessage(TooLargeMessage(*path, opened.size));
    return {HexLoadResult::kRefused};
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return {HexLoadResult::kNotChosen};
  }
  HexFileReader reader(file);
  const bool loaded = LoadHexLines(reader, destination, view);
  std::fclose(file);
  return {loaded ? HexLoadResult::kLoaded : HexLoadResult::kRefused};
}

namespace {

// Both cases of the hex letters read as their value. Any other character
// keeps the old arithmetic (code - 48, less 7 above '9'); the record check
// refuses such characters before any byte is decoded.
unsigned DigitValue(char c) {
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  std::uint8_t v = static_cast<std::uint8_t>(static_cast<unsigned char>(c) - 48);
  if (v > 9) v = static_cast<std::uint8_t>(v - 7);
  return v;
}

char Digit(unsigned d) {
  return static_cast<char>(d <= 9 ? d + 48 : d + 55);
}

}  // namespace

std::uint8_t HexPairToByte(const char* text) {
  return static_cast<std::uint8_t>((16 * DigitValue(text[0]) + DigitValue(text[1])) % 256);
}

std::string ByteToHexPair(std::uint8_t value) {
  return std::string{Digit(value / 16u), Digit(value % 16u)};
}

}  // namespace isp
