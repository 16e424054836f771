// The "Start" tab: a picture of the board, nothing to operate.
#pragma once

#include <QFrame>

namespace shell {

class StartPanel : public QFrame {
  Q_OBJECT
 public:
  explicit StartPanel(QWidget* parent);
};

}  // namespace shell
