/*
 * Wraps a style in a proxy that answers one hint itself and passes the others on.
 */
#include "desktop/plain_dialog_buttons.h"

#include <QApplication>
#include <QStyleFactory>

namespace desktop {

PlainDialogButtonsStyle::PlainDialogButtonsStyle(const QString& baseName)
    : QProxyStyle(QStyleFactory::create(baseName)) {}

int PlainDialogButtonsStyle::styleHint(StyleHint hint, const QStyleOption* option,
                                       const QWidget* widget, QStyleHintReturn* returnData) const {
  if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void UsePlainDialogButtons() {
  // The base is created anew from its name, since the proxy owns its base and setStyle replaces
  // the current style.
  QApplication::setStyle(new PlainDialogButtonsStyle(QApplication::style()->name()));
}

}  // namespace desktop
