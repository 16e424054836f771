/*
 * Walks through the window's tabs and saves a picture of each; without a tab bar the list is
 * empty.
 */
#include "shell/snapshot/render_tabs.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTabBar>

#include "shell/window/main_window.h"

namespace shell {

QStringList RenderTabs(Form1& window, const QString& folder) {
  QStringList files;
  auto* tabs = window.findChild<QTabBar*>(QStringLiteral("TabControl1Tabs"));
  if (!tabs) return files;
  window.show();
  const QDir dir(folder);
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    // Lets the events queued by the tab change run before the grab.
    QCoreApplication::processEvents();
    const QString file = dir.filePath(QStringLiteral("tab%1-%2.png").arg(i).arg(tabs->tabText(i)));
    // Pictures saved before the failure stay on disk.
    if (!window.grab().save(file, "PNG")) return {};
    files << file;
  }
  return files;
}

}  // namespace shell
