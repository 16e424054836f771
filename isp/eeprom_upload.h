// `torvik eeprom write`: the bytes a file sets into the EEPROM. Nothing is
// erased: a byte that already holds its value (an erased EEPROM reads 0xFF)
// is not written, so an image that is mostly 0xFF costs only its other
// bytes; every byte the file set is then read back.
#pragma once

#include "isp/eeprom_image.h"
#include "isp/flash_upload.h"
#include "isp/programmer.h"
#include "isp/upload_pacing.h"

namespace isp {

struct EepromWriteCount {
  int written = 0;    // Write EEPROM Memory instructions sent, both passes
  int unchanged = 0;  // bytes of the file the EEPROM already held (first look)
};

// Programming mode, the signature, the lock bits, then " lesen " (the
// bytes the file sets, as the EEPROM holds them), " ........" (the ones
// that differ) and " prüfen " (all the file sets); the outcome is the
// view's status, "  ok  " or " Fehler", as after a flash upload.
// The datasheet's pacing writes at the rate the low fuse allows the
// read-back (ChooseReadBackRate), also where that is below kPageRate; when
// the read-back then differs, a second
// pass from a new reset pulse at the smaller of the two with the window's
// waits writes what still differs, and only a difference after that fails.
// The window's pacing is that second pass alone.
void WriteEeprom(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                 Pacing pacing, EepromWriteCount* count = nullptr);

}  // namespace isp
