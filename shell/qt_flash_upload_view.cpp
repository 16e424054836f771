/*
 * Passes an upload's status text and progress on to Qt widgets; the text is taken as Latin-1, so
 * each byte becomes one character.
 */
#include "shell/qt_flash_upload_view.h"

#include <QLineEdit>
#include <QProgressBar>

namespace shell {

void QtFlashUploadView::setStatusText(const std::string& text) {
  status_->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void QtFlashUploadView::setProgressMaximum(int maximum) {
  progress_->setMaximum(maximum);
}

void QtFlashUploadView::setProgressPosition(int position) {
  progress_->setValue(position);
}

}  // namespace shell
