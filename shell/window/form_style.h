// The window's look on Qt's own style, where the Windows desktop the form was
// laid out on draws differently.
#pragma once

#include <QProxyStyle>

namespace shell {

// Over the style `baseName` names (the application's, e.g. Fusion):
// - dialog buttons carry no icons ("OK", "Öffnen", "Abbrechen" are words
//   alone; a message box keeps its own symbol);
// - a checkable menu item shows a tick when checked and nothing otherwise,
//   not an empty box;
// - the tab pane and the selected tab are the button face, the colour of the
//   menu bar, not a lighter shade of it.
class FormStyle : public QProxyStyle {
 public:
  explicit FormStyle(const QString& baseName);

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

}  // namespace shell
