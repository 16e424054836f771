#include "shell/window/upload_panel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "desktop/courier.h"
#include "shell/window/whole_lines_memo.h"

namespace shell {

UploadPanel::UploadPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PanelUpload"));
  setGeometry(16, 24, 473, 337);
  setFrameStyle(QFrame::Panel | QFrame::Raised);

  auto* memo = new WholeLinesMemo(this);
  Memo1 = memo;
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 16, 441, 249);
  // The listing lines its bytes up in columns: a fixed-pitch face with
  // Courier's widths, at the form's size.
  Memo1->setFont(desktop::Courier(11));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setReadOnly(true);
  memo->fitWholeLines();

  Upload = new QPushButton(QStringLiteral("HEX  >  Flash"), this);
  Upload->setObjectName(QStringLiteral("Upload"));
  Upload->setGeometry(8, 280, 121, 33);

  Edit6 = new QLineEdit(QStringLiteral(" "), this);
  Edit6->setObjectName(QStringLiteral("Edit6"));
  Edit6->setGeometry(144, 286, 97, 21);

  ProgressBar2 = new QProgressBar(this);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  ProgressBar2->setGeometry(256, 288, 193, 17);
  ProgressBar2->setRange(0, 10);
  ProgressBar2->setValue(0);
  ProgressBar2->setTextVisible(false);
}

}  // namespace shell
