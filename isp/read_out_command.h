// Reading the whole flash out of the target, to save what a chip holds:
// programming mode, the signature check (only an ATmega32's 32 KB are
// read), the 256 pages by Read Program Memory, then the target is let go.
#pragma once

#include <array>
#include <cstdint>

#include "isp/flash_image.h"
#include "isp/flash_upload.h"
#include "isp/programmer.h"

namespace isp {

// The status text while the pages are read.
inline constexpr char kReadingFlash[] = " lesen ";
inline constexpr int kFlashPages = kFlashSize / (2 * PageWords);  // 256

using FlashBytes = std::array<std::uint8_t, kFlashSize>;

// True when every page was read and no chip call failed; `flash` holds the
// bytes only then. The view shows kReadingFlash and the pages, and ends with
// "  ok  " or " Fehler", as after an upload.
// The pacing is the programming session's (enter and leave, upload_pacing.h).
bool ReadOutFlash(Programmer& programmer, FlashUploadView& view, FlashBytes* flash,
                  Pacing pacing = Pacing::kWindow);

}  // namespace isp
