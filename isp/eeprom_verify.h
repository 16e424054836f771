// Comparing the EEPROM with an image: the read-back after `torvik eeprom
// write`, and `torvik eeprom verify` alone. Only the bytes the file set are
// read and compared, as for the flash.
#pragma once

#include <bitset>
#include <string>

#include "isp/eeprom_image.h"
#include "isp/flash_upload.h"
#include "isp/programmer.h"
#include "isp/upload_verify.h"

namespace isp {

// The box for the first EEPROM byte that differs.
std::string EepromMismatchText(int address, std::uint8_t found, std::uint8_t expected);

// Reads the EEPROM bytes `which` names into `into`, 32 pages (128 bytes) a
// session, the bar counting EEPROM pages up to `pages`. False after a failed
// chip call (it has shown its box).
bool ReadEepromPages(Programmer& programmer, FlashUploadView& view,
                     const std::bitset<kEepromSize>& which, int pages, std::int32_t rate,
                     EepromImage::Bytes& into);

// The loaded bytes of `image` read back at `rate` (0: ChooseReadBackRate's),
// the status " prüfen " and the bar over its pages. Bytes that differ at a
// rate above kSafeReadBackRate are read again at that rate. The first
// difference that stays gives false, with its box unless `box` is quiet.
bool VerifyEeprom(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                  std::int32_t rate, DifferenceBox box);

// `torvik eeprom verify`: programming mode, the signature, the lock bits,
// VerifyEeprom; the outcome is the view's status, "  ok  " or " Fehler".
void CheckEeprom(Programmer& programmer, const EepromImage& image, FlashUploadView& view,
                 Pacing pacing);

}  // namespace isp
