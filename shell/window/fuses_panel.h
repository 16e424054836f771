// The "Fuses" tab: three presets, each a button with its result field.
#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace shell {

class FusesPanel : public QFrame {
  Q_OBJECT
 public:
  explicit FusesPanel(QWidget* parent);

  QPushButton* ProgramHex;
  QPushButton* ButtonKal;
  QPushButton* ProgBoot;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit7;
};

}  // namespace shell
