#include "shell/window/form_style.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace shell {
namespace {

// A tick in the box the style would have drawn, in the item's text colour.
void DrawTick(const QStyleOption& option, QPainter& painter) {
  const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPalette::ColorGroup group =
      option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  const QPalette::ColorRole role =
      option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
  QPainterPath tick;
  tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
  tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.78);
  tick.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.24);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(option.palette.color(group, role), qMax(1.5, box.width() / 7.0));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(tick);
  painter.restore();
}

// The inside of a frame the style filled with its own shade, painted over in
// the button face; the frame's line stays.
void FillButtonFace(const QStyleOption& option, QPainter& painter, const QRect& inside) {
  painter.fillRect(inside, option.palette.brush(QPalette::Button));
}

}  // namespace

FormStyle::FormStyle(const QString& baseName) : PlainDialogButtonsStyle(baseName) {}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  if (element == PE_IndicatorCheckBox && qobject_cast<const QMenu*>(widget) != nullptr) {
    // A menu's check box: the tick alone, and no box around it or in its place.
    if (option->state & State_On) DrawTick(*option, *painter);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  if (element == PE_FrameTabWidget) {
    const int frame = QProxyStyle::pixelMetric(PM_DefaultFrameWidth, option, widget);
    FillButtonFace(*option, *painter, option->rect.adjusted(frame, frame, -frame, -frame));
  }
}

void FormStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element != CE_TabBarTabShape) return;
  const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
  if (tab == nullptr || !(tab->state & State_Selected) || tab->shape != QTabBar::RoundedNorth)
    return;
  // The selected tab is one piece with the pane below it: the same face, its
  // outline kept on the left, the top and the right.
  const int frame = QProxyStyle::pixelMetric(PM_DefaultFrameWidth, option, widget);
  FillButtonFace(*option, *painter, tab->rect.adjusted(frame, frame + 1, -frame, 0));
}

}  // namespace shell
