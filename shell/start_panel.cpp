#include "shell/start_panel.h"

#include <QLabel>
#include <QPixmap>

namespace shell {

StartPanel::StartPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PanelStart"));
  setGeometry(0, 24, 465, 345);
  setFrameStyle(QFrame::Panel | QFrame::Raised);

  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setGeometry(32, 16, 393, 329);
  // The picture is drawn at its own size from the area's top left corner.
  image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image->setScaledContents(false);
  image->setPixmap(QPixmap(QStringLiteral(":/board/board.png")));
}

}  // namespace shell
