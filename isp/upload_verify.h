// The verify after an upload: every byte the file set is read back from the
// target, page by page, and compared with the image. Only a verified image
// may be reported as "  ok  ".
#pragma once

#include <string>

#include "isp/flash_image.h"
#include "isp/flash_upload.h"
#include "isp/programmer.h"

namespace isp {

// The box for the first byte that differs.
std::string VerifyMismatchText(int address, std::uint8_t found, std::uint8_t expected);

// Reads back the loaded bytes of pages 0 .. pages-1 at the rate
// ChooseReadBackRate gives; the bar runs a second time over the same pages.
// Bytes that differ at a rate above kSafeReadBackRate are read again at that
// rate, which then reads the rest. At the first difference that stays the box
// names it and the result is false; the rest is not read. A quiet verify
// shows no box for it: the caller has another try (the command line's upload
// writes the image again); a failed chip call still shows its own.
enum class DifferenceBox { kShown, kQuiet };
bool VerifyFlash(Programmer& programmer, FlashUploadView& view, int pages,
                 DifferenceBox box = DifferenceBox::kShown);

}  // namespace isp
