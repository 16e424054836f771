// The flash upload of the "Flash" tab.
#pragma once

#include <string>

#include "isp/flash_image.h"
#include "isp/programmer.h"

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
// left in Edit6.
void ProgramFlash(Programmer& programmer, FlashUploadView& view);

}  // namespace isp
