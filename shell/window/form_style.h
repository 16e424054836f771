// The window's look on Qt's own style, where the Windows desktop the form was
// laid out on draws differently.
#pragma once

#include "desktop/plain_dialog_buttons.h"

namespace shell {

// Over the style `baseName` names (the application's, e.g. Fusion), besides
// the plain dialog buttons both programs have:
// - a checkable menu item shows a tick when checked and nothing otherwise,
//   not an empty box;
// - the tab pane and the selected tab are the button face, the colour of the
//   menu bar, not a lighter shade of it.
class FormStyle : public desktop::PlainDialogButtonsStyle {
 public:
  explicit FormStyle(const QString& baseName);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

}  // namespace shell
