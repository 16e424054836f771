// The read-back compare alone, for a board whose flash should already hold
// the loaded file: programming mode, the signature check and the upload's
// own verify, then the target is let go. Nothing is erased or written.
#pragma once

#include "isp/flash_upload.h"
#include "isp/programmer.h"

namespace isp {

// Compares the programmer's image with the target's flash; the outcome is
// the status text left in the view, "  ok  " or " Fehler", as after an
// upload. A difference has shown its box (VerifyMismatchText).
// The pacing is the programming session's (enter and leave, upload_pacing.h).
void CheckFlash(Programmer& programmer, FlashUploadView& view, Pacing pacing = Pacing::kWindow);

}  // namespace isp
