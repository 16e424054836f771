#include "iopanel/form/bar_shape.h"

#include <QPalette>
#include <algorithm>

#include "iopanel/form/twips.h"

namespace iopanel {

BarShape::BarShape(QWidget* pictureBox, float widthTwips, float heightTwips)
    : QWidget(pictureBox), widthTwips_(widthTwips), heightTwips_(heightTwips) {
  // A child takes its parent's background role unless it names its own, and
  // the box behind the bar fills with the light base colour.
  setBackgroundRole(QPalette::Window);
  QPalette fill = palette();
  fill.setColor(QPalette::Window, QColor(0, 0, 128));
  setPalette(fill);
  setAutoFillBackground(true);
  setWidthTwips(widthTwips);
}

void BarShape::setWidthTwips(float widthTwips) {
  widthTwips_ = widthTwips;
  // The box clips a wider bar; a bar no wider than the box looks the same and
  // keeps the widget small whatever value the device reports.
  const int boxWidth = parentWidget() != nullptr ? parentWidget()->width() : 0;
  const int pixels = std::clamp(Pixels(widthTwips_), 0, std::max(boxWidth, 0) + 1);
  setGeometry(0, 0, pixels, Pixels(heightTwips_));
}

}  // namespace iopanel
