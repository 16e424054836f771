/*
 * Places a combo box's arrow and text part itself and leaves other parts and controls to the base
 * style.
 */
#include "shell/terminal/narrow_combo_style.h"

#include <QStyleOptionComplex>

namespace shell {
namespace {
constexpr int kFrame = 1;
constexpr int kButton = 15;
}  // namespace

QRect NarrowComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                       SubControl part, const QWidget* widget) const {
  if (control == CC_ComboBox) {
    const QRect box = option->rect;
    QRect rect;
    if (part == SC_ComboBoxArrow) {
      // QRect::right() is the last pixel inside: a box 57 wide from 0 has right 56, so the arrow
      // covers 41 to 55.
      rect = QRect(box.right() - kFrame - kButton + 1, box.top() + kFrame, kButton,
                   box.height() - 2 * kFrame);
    } else if (part == SC_ComboBoxEditField) {
      rect = QRect(box.left() + kFrame, box.top() + kFrame, box.width() - 2 * kFrame - kButton,
                   box.height() - 2 * kFrame);
    }
    // Parts not handled above leave rect invalid and fall through.
    if (rect.isValid()) return visualRect(option->direction, box, rect);
  }
  return QProxyStyle::subControlRect(control, option, part, widget);
}

}  // namespace shell
