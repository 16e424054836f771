// The Intel HEX loader of the "Flash" tab: file -> FlashImage plus a listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "isp/eeprom_image.h"
#include "isp/flash_image.h"

namespace isp {

// What the loader needs of the window.
class HexLoaderView {
 public:
  virtual ~HexLoaderView() = default;
  // Modal file-open dialog with the given initial file name; nullopt = cancelled.
  virtual std::optional<std::string> runOpenDialog(const std::string& initialName) = 0;
  // The listing (Memo1).
  virtual void clearListing() = 0;
  virtual void appendListingLine(const std::string& line) = 0;
  virtual int listingLineCount() const = 0;
  virtual std::string listingLine(int k) const = 0;
  virtual void replaceListingLine(int k, const std::string& line) = 0;
  // A failed load: message box with one OK button.
  virtual void showMessage(const std::string& text) = 0;
};

// How a load ended. True only for a loaded file: nothing may be programmed
// otherwise.
struct HexLoadResult {
  enum Kind {
    kLoaded,
    kNotChosen,  // the dialog was cancelled or the file could not be opened
    kRefused,    // the file was read and refused (its message has been shown)
  };
  Kind kind;
  explicit operator bool() const { return kind == kLoaded; }
};

// A HEX file for the 32 KB flash needs far less: one byte per record is
// about 500 KB. A larger file is refused before anything is read.
inline constexpr std::uint64_t kHexFileLimit = 8u << 20;

// Runs the dialog and loads the chosen file into `image`. Only a regular
// file is read: a folder, a FIFO or a device (/dev/zero) is refused with a
// message that names it, and is never opened in a way that could block.
HexLoadResult LoadHexFile(FlashImage& image, HexLoaderView& view);

// Where the data records of a file read for the command line may go: the
// flash at 0 when `flash` is given; the EEPROM at avr-gcc's 0x810000 when
// `eeprom` is given, and at 0 as well when it is the only one (an EEPROM
// file, as avr-objcopy writes a .eep). Each given image is reset first.
struct HexDestination {
  FlashImage* flash = nullptr;
  EepromImage* eeprom = nullptr;
};
HexLoadResult LoadHexFile(const HexDestination& destination, HexLoaderView& view);

std::uint8_t HexPairToByte(const char* text);
std::string ByteToHexPair(std::uint8_t value);

}  // namespace isp
