/*
 * Builds a panel of three group boxes from a table, each holding a button and a one-line result
 * field. The constructor creates the widgets row by row, publishes them through the public
 * pointers, then links the tab order. Qt's parent ownership deletes them with the panel, so the
 * pointers hold only while it lives.
 */
#include "shell/window/fuses_panel.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace shell {
namespace {

struct PresetRow {
  const char* box;
  int boxTop;
  const char* button;
  const char* caption;
  QRect buttonRect;
  const char* field;
  QRect fieldRect;
  const char* fieldText;
};

// Button then field within each box; the boxes from top to bottom give the tab order.
constexpr int kRows = 3;
// The constructor assigns the public pointers by row index, so moving a row here means moving its
// assignment too.
const PresetRow kPresetRows[kRows] = {
    {"GroupBox1",
     24,
     "ProgramHex",
     "Fuses: Externer Quarz",
     {24, 24, 201, 33},
     "Edit4",
     {312, 28, 73, 21},
     " "},
    {"GroupBox2",
     112,
     "ButtonKal",
     "Fuses: Interner Oszillator 8 MHz",
     {24, 24, 201, 33},
     "Edit5",
     {312, 28, 73, 21},
     " "},
    {"GroupBox3",
     208,
     "ProgBoot",
     "Fuses: Bootloader 0x3C00",
     {32, 24, 185, 33},
     "Edit7",
     {312, 32, 73, 21},
     ""},
};

}  // namespace

FusesPanel::FusesPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PanelProgram"));
  setGeometry(8, 24, 473, 313);
  setFrameStyle(QFrame::Panel | QFrame::Raised);

  QPushButton* buttons[kRows];
  QLineEdit* fields[kRows];
  for (int i = 0; i < kRows; ++i) {
    const PresetRow& row = kPresetRows[i];
    auto* box = new QGroupBox(this);
    box->setObjectName(QString::fromLatin1(row.box));
    box->setGeometry(24, row.boxTop, 425, 81);
    buttons[i] = new QPushButton(QString::fromLatin1(row.caption), box);
    buttons[i]->setObjectName(QString::fromLatin1(row.button));
    buttons[i]->setGeometry(row.buttonRect);
    fields[i] = new QLineEdit(QString::fromLatin1(row.fieldText), box);
    fields[i]->setObjectName(QString::fromLatin1(row.field));
    fields[i]->setGeometry(row.fieldRect);
  }
  ProgramHex = buttons[0];
  ButtonKal = buttons[1];
  ProgBoot = buttons[2];
  Edit4 = fields[0];
  Edit5 = fields[1];
  Edit7 = fields[2];
  // Even i links a button to its own field, odd i a field to the next row's button: i = 3 links
  // Edit5 to ProgBoot. A sixth step would read buttons[3], past the end.
  for (int i = 0; i + 1 < kRows * 2; ++i) {
    QWidget* from = i % 2 == 0 ? static_cast<QWidget*>(buttons[i / 2]) : fields[i / 2];
    QWidget* to = i % 2 == 0 ? static_cast<QWidget*>(fields[i / 2]) : buttons[i / 2 + 1];
    setTabOrder(from, to);
  }
}

}  // namespace shell
