// The "Flash" tab: the record listing, the command button, its status field
// and the page progress.
#pragma once

#include <QFrame>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace shell {

class UploadPanel : public QFrame {
  Q_OBJECT
 public:
  explicit UploadPanel(QWidget* parent);

  QPlainTextEdit* Memo1;
  QProgressBar* ProgressBar2;
  QPushButton* Upload;
  QLineEdit* Edit6;
};

}  // namespace shell
