#include "shell/window/tab_control.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace shell {

TabControl::TabControl(QWidget* parent) : QWidget(parent), tabs_(new QTabBar(this)) {
  tabs_->setObjectName(QStringLiteral("TabControl1Tabs"));
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  tabs_->move(2, 0);
}

void TabControl::raiseTabBar() {
  tabs_->resize(tabs_->sizeHint());
  tabs_->raise();
}

void TabControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  const int top = tabs_->geometry().bottom() - 1;
  frame.rect = QRect(0, top, width(), height() - top);
  frame.shape = QTabBar::RoundedNorth;
  frame.tabBarSize = tabs_->size();
  frame.tabBarRect = tabs_->geometry();
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

}  // namespace shell
