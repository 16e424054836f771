#include "shell/window/start_panel.h"

#include <QBitmap>
#include <QColor>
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
  QPixmap picture(QStringLiteral(":/board/board.png"));
  // Drawn on the button face of the desktop the window was laid out on; here
  // the tab page shows through that colour (around the board and in its
  // mounting holes), so the board stands on the page whatever its style.
  picture.setMask(picture.createMaskFromColor(QColor(212, 208, 200), Qt::MaskInColor));
  image->setPixmap(picture);
}

}  // namespace shell
