// The upload's view: Edit6 for the status, ProgressBar2 for the pages.
#pragma once

#include "isp/flash_upload.h"

class QLineEdit;
class QProgressBar;

namespace shell {

class QtFlashUploadView : public isp::FlashUploadView {
 public:
  QtFlashUploadView(QLineEdit* status, QProgressBar* progress)
      : status_(status), progress_(progress) {}
  void setStatusText(const std::string& text) override;
  void setProgressMaximum(int maximum) override;
  void setProgressPosition(int position) override;

 private:
  QLineEdit* status_;
  QProgressBar* progress_;
};

}  // namespace shell
