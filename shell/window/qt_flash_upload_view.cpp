#include "shell/window/qt_flash_upload_view.h"

#include <QLineEdit>
#include <QProgressBar>

namespace shell {

void QtFlashUploadView::setStatusText(const std::string& text) {
  // The texts are UTF-8 (" prüfen " while the flash is read back).
  status_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void QtFlashUploadView::setProgressMaximum(int maximum) {
  progress_->setMaximum(maximum);
}

void QtFlashUploadView::setProgressPosition(int position) {
  progress_->setValue(position);
}

}  // namespace shell
