// Dialog buttons as the programs' Windows desktop drew them: words alone.
// A desktop theme (Qt's xcb platform under GNOME or KDE) would put a tick on
// "OK" and a cross on "Abbrechen"; a message box keeps its own symbol.
#pragma once

#include <QProxyStyle>

namespace desktop {

// Over the style `baseName` names (the application's, e.g. Fusion).
class PlainDialogButtonsStyle : public QProxyStyle {
 public:
  explicit PlainDialogButtonsStyle(const QString& baseName);

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
};

// Puts that style over the one the application chose (its default, or the
// one given with -style).
void UsePlainDialogButtons();

}  // namespace desktop
