// The form's measures are in twips; the screen has 15 of them to a pixel at
// 96 dots per inch.
#ifndef IOPANEL_FORM_TWIPS_H
#define IOPANEL_FORM_TWIPS_H

#include <QRect>
#include <cmath>

namespace iopanel {

inline constexpr double kTwipsPerPixel = 15.0;

inline int Pixels(double twips) {
  return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline QRect TwipsRect(int x, int y, int width, int height) {
  return QRect(Pixels(x), Pixels(y), Pixels(width), Pixels(height));
}

}  // namespace iopanel

#endif
