// The texts shown for a failed chip call. They are indexed by the status the
// driver returns, numbered as FTDI's own library numbers them; the bit-mode
// call's name carries a trailing blank and statuses 8 and 9 have no dash, so
// the boxes read exactly as users of the board have always seen them.
#include <array>
#include <string>

#include "isp/d2xx_unit.h"

namespace isp {
namespace {

constexpr std::array<const char*, 18> kStatusTexts = {
    "",
    " - Invalid handle...",
    " - Device not found...",
    " - Device not opened...",
    " - General IO error...",
    " - Insufficient resources...",
    " - Invalid parameter...",
    " - Invalid baud rate...",
    " Device not opened for erase...",
    " Device not opened for write...",
    " - Failed to write...",
    " - EEPROM read failed...",
    " - EEPROM write failed...",
    " - EEPROM erase failed...",
    " - EEPROM not present...",
    " - EEPROM not programmed...",
    " - Invalid arguments...",
    " - Other error ...",
};

}  // namespace

void ReportStatus(CommandUi& ui, const char* name, int status) {
  if (status == ftdi::FT_OK) return;
  if (status < 0 || status >= static_cast<int>(kStatusTexts.size())) {
    // No text is known for this status; the box still tells the user that
    // something failed.
    ui.showErrorBox("");
    return;
  }
  ui.showErrorBox(std::string(name) + kStatusTexts[static_cast<std::size_t>(status)]);
}

}  // namespace isp
