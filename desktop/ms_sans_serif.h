// The font the windows' controls name: "MS Sans Serif", as on the Windows
// desktop the programs come from.
#pragma once

#include <QFont>

namespace desktop {

// The font for a control set in "MS Sans Serif" with an em height of
// `pixels` (11 is the 8-point size at 96 dots per inch).
//
// Debian's fonts-wine carries a metric-compatible MS Sans Serif whose only
// strike Qt takes is the 8-point one, and which has no bold: that size keeps
// the control widths the windows were laid out for. Other sizes and bold
// take GNU FreeSans, the closest in width of Debian's fonts (and a bold one,
// as Windows draws MS Sans Serif bold); so does every size where the
// fonts-wine file is missing, and every size at a scale factor other than 1
// (QT_SCALE_FACTOR), which a bitmap strike cannot follow.
QFont MsSansSerif(int pixels, bool bold = false);

// The form's font, "MS Sans Serif" 8 point: what every control of a window
// is set in unless it names another font.
inline QFont FormFont() {
  return MsSansSerif(11);
}

// The same font at a point size, as the I/O panel's form gives it.
QFont MsSansSerifPoints(double points, bool bold = false);

}  // namespace desktop
