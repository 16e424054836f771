// The frame and drop-down button of a narrow combo box, as slim as on the
// Windows desktop.
#pragma once

#include <QProxyStyle>

namespace shell {

// BaudSel is 57 pixels wide, laid out for a Windows combo box whose text part
// leaves room for "115200". The toolkit's own box gives its button and frame
// a few pixels more, and the longest rate would no longer show whole; this
// style keeps a one-pixel frame and a 15-pixel button instead.
class NarrowComboStyle : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
};

}  // namespace shell
