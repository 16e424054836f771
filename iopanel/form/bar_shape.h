// A solid-filled bar inside its picture box. The width is kept in twips as a
// float; the bar is drawn at the nearest pixel and the box clips it.
#ifndef IOPANEL_FORM_BAR_SHAPE_H
#define IOPANEL_FORM_BAR_SHAPE_H

#include <QWidget>

class BarShape : public QWidget {
 public:
  BarShape(QWidget* picture_box, float width_twips, float height_twips);

  void SetWidthTwips(float width_twips);
  float WidthTwips() const { return width_twips_; }

 private:
  float width_twips_;
  float height_twips_;
};

#endif
