// A tab bar over a page area, the panels being children of the page area at
// fixed positions. Unlike QTabWidget it neither owns nor stacks the panels:
// the window shows and hides them itself as the tab changes.
#pragma once

#include <QWidget>

class QTabBar;

namespace shell {

class TabControl : public QWidget {
  Q_OBJECT
 public:
  explicit TabControl(QWidget* parent);
  QTabBar* tabBar() const { return tabs_; }
  // Keeps the bar above panels that start right under it.
  void raiseTabBar();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTabBar* tabs_;
};

}  // namespace shell
