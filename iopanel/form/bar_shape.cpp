#include "iopanel/form/bar_shape.h"

#include <QPalette>
#include <algorithm>

#include "iopanel/form/twips.h"

BarShape::BarShape(QWidget* picture_box, float width_twips, float height_twips)
    : QWidget(picture_box), width_twips_(width_twips), height_twips_(height_twips) {
  // A child takes its parent's background role unless it names its own, and
  // the box behind the bar fills with the light base colour.
  setBackgroundRole(QPalette::Window);
  QPalette fill = palette();
  fill.setColor(QPalette::Window, QColor(0, 0, 128));
  setPalette(fill);
  setAutoFillBackground(true);
  SetWidthTwips(width_twips);
}

void BarShape::SetWidthTwips(float width_twips) {
  width_twips_ = width_twips;
  // The box clips a wider bar; a bar no wider than the box looks the same and
  // keeps the widget small whatever value the device reports.
  const int box_width = parentWidget() != nullptr ? parentWidget()->width() : 0;
  const int pixels = std::clamp(Pixels(width_twips_), 0, std::max(box_width, 0) + 1);
  setGeometry(0, 0, pixels, Pixels(height_twips_));
}
