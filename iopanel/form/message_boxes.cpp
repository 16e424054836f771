/*
 * Builds each box on the stack and runs it modally, so the caller resumes only after it closes.
 */
#include "iopanel/form/message_boxes.h"

#include <QMessageBox>
#include <QString>

namespace iopanel {

void ShowProgramMessage(QWidget* parent, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kProgramTitle),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.exec();
}

void ShowBindingErrorBox(const std::string& text) {
  // No parent, so it needs no window to exist yet.
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kProgramTitle),
                  QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

}  // namespace iopanel
