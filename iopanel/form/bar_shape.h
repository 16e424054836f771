// A solid-filled bar inside its picture box. The width is kept in twips as a
// float; the bar is drawn at the nearest pixel and the box clips it.
#ifndef IOPANEL_FORM_BAR_SHAPE_H
#define IOPANEL_FORM_BAR_SHAPE_H

#include <QWidget>

namespace iopanel {

class BarShape : public QWidget {
 public:
  BarShape(QWidget* pictureBox, float widthTwips, float heightTwips);

  void setWidthTwips(float widthTwips);
  float widthTwips() const { return widthTwips_; }

 private:
  float widthTwips_;
  float heightTwips_;
};

}  // namespace iopanel

#endif
