// Reading the whole EEPROM out of the target (`torvik eeprom read`, and
// what `torvik info` says of its use): programming mode, the signature, the
// lock bits (mode 3 reads only 0xFF), the 1,024 bytes, then the target is
// let go. Nothing is written.
#pragma once

#include "isp/eeprom_image.h"
#include "isp/flash_upload.h"
#include "isp/programmer.h"
#include "isp/upload_pacing.h"

namespace isp {

// True when every byte was read and no chip call failed; `eeprom` holds the
// bytes only then. The view shows " lesen " and the 256 pages of 4 bytes,
// and ends with "  ok  " or " Fehler".
bool ReadOutEeprom(Programmer& programmer, FlashUploadView& view, EepromImage::Bytes* eeprom,
                   Pacing pacing = Pacing::kWindow);

// How many bytes are not 0xFF (erased), and the last one that is not.
struct EepromUse {
  int used = 0;
  int lastUsed = -1;
};
EepromUse EepromUseOf(const EepromImage::Bytes& eeprom);

}  // namespace isp
