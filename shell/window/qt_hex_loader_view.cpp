#include "shell/window/qt_hex_loader_view.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "desktop/file_dialog_columns.h"

namespace shell {

QtHexLoaderView::QtHexLoaderView(QPlainTextEdit* memo, QWidget* dialogParent, QString messageTitle,
                                 std::function<void()> beforeMessage)
    : memo_(memo),
      dialogParent_(dialogParent),
      messageTitle_(std::move(messageTitle)),
      beforeMessage_(std::move(beforeMessage)) {
  const QString text = memo_->toPlainText();
  if (!text.isEmpty()) lines_ = text.split(QLatin1Char('\n'));
}

std::optional<std::string> QtHexLoaderView::runOpenDialog(const std::string& initialName) {
  QFileDialog dialog(dialogParent_);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  // Qt's own dialog behaves the same on every desktop and under test.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  desktop::FitFileDialog(dialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDirectory(QDir::current());
  dialog.selectFile(QString::fromLocal8Bit(initialName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return std::string(QFile::encodeName(chosen.first()).constData());
}

void QtHexLoaderView::clearListing() {
  lines_.clear();
  changed_ = true;
}

void QtHexLoaderView::appendListingLine(const std::string& line) {
  lines_.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  changed_ = true;
}

int QtHexLoaderView::listingLineCount() const {
  return static_cast<int>(lines_.size());
}

std::string QtHexLoaderView::listingLine(int k) const {
  if (k < 0 || k >= lines_.size()) return {};
  return lines_.at(k).toLatin1().toStdString();
}

void QtHexLoaderView::replaceListingLine(int k, const std::string& line) {
  if (k < 0 || k >= lines_.size()) return;
  lines_[k] = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  changed_ = true;
}

void QtHexLoaderView::showMessage(const std::string& text) {
  // The box names a line: show the listing up to it behind the box.
  flush();
  if (beforeMessage_) beforeMessage_();
  QMessageBox box(QMessageBox::NoIcon, messageTitle_, QString::fromUtf8(text), QMessageBox::Ok,
                  dialogParent_);
  box.setObjectName(QStringLiteral("MessageBox"));
  box.exec();
}

void QtHexLoaderView::flush() {
  if (!changed_) return;
  memo_->setPlainText(lines_.join(QLatin1Char('\n')));
  changed_ = false;
}

}  // namespace shell
