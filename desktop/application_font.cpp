#include "desktop/application_font.h"

#include <QApplication>
#include <QFont>

namespace desktop {

void UseApplicationFont(const QFont& font) {
  QApplication::setFont(font);
  // The classes a platform theme (GNOME's, KDE's) may give a font of their
  // own; an entry set here takes their place.
  for (const char* kind : {"QMenuBar",
                           "QMenu",
                           "QMessageBox",
                           "QTabBar",
                           "QPushButton",
                           "QToolButton",
                           "QCheckBox",
                           "QRadioButton",
                           "QGroupBox",
                           "QLabel",
                           "QLineEdit",
                           "QComboBox",
                           "QComboMenuItem",
                           "QAbstractItemView",
                           "QHeaderView",
                           "QTipLabel",
                           "QStatusBar",
                           "QDockWidgetTitle",
                           "QMdiSubWindowTitleBar",
                           "QAbstractSpinBox"}) {
    QApplication::setFont(font, kind);
  }
}

}  // namespace desktop
