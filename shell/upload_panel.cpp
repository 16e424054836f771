#include "shell/upload_panel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace shell {
namespace {

// The listing lines its bytes up in columns, so it needs a fixed-pitch face;
// where no "Courier" is installed the system's fixed font stands in.
QFont ListingFont() {
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::TypeWriter);
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  return font;
}

}  // namespace

UploadPanel::UploadPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PanelUpload"));
  setGeometry(16, 24, 473, 337);
  setFrameStyle(QFrame::Panel | QFrame::Raised);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 16, 441, 249);
  Memo1->setFont(ListingFont());
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setReadOnly(true);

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
