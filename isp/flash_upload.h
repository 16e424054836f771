// The flash upload of the "Flash" tab.
#pragma once

#include <string>

#include "isp/flash_image.h"
#include "isp/programmer.h"
#include "isp/upload_pacing.h"

namespace isp {

// What the upload needs of the window.
class FlashUploadView {
 public:
  virtual ~FlashUploadView() = default;
  virtual void setStatusText(const std::string& text) = 0;  // Edit6
  virtual void setProgressMaximum(int maximum) = 0;         // ProgressBar2
  virtual void setProgressPosition(int position) = 0;       // ProgressBar2
};

// What Edit6 shows: while the upload runs, after it, and after a failure
// (a failed upload or a refused file).
inline constexpr char kUploadRunning[] = " ........";
inline constexpr char kUploadVerifying[] = " prüfen ";  // reading the flash back
inline constexpr char kUploadOk[] = "  ok  ";
inline constexpr char kUploadFailed[] = " Fehler";

inline constexpr int PageWords = 64;
int PageCount(const FlashImage& image);  // from its highest address

// Programs the programmer's image into the target; the outcome is the text
// left in Edit6. The window's pacing is the window's upload as it always
// was. The datasheet's (the command line's) writes the pages at the rate the
// low fuse allows the read-back (ChooseReadBackRate), each followed by
// tWD_FLASH and what the chip's FIFO may still hold; when the read-back then
// differs, the whole image is written again from a new reset pulse at the
// smaller of that rate and kPageRate with the window's waits, and only a
// difference after that fails the upload.
void ProgramFlash(Programmer& programmer, FlashUploadView& view, Pacing pacing = Pacing::kWindow);

}  // namespace isp
