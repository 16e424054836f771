#include "desktop/ms_sans_serif.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <cmath>

namespace desktop {
namespace {

// fontconfig does not index this folder, so the file is loaded by path.
constexpr const char* kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
constexpr int kStrikePixels = 11;  // the 8-point size, 13 pixels from top to bottom
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// Once per process, on the first control that asks; without the file its
// size takes the stand-in as well.
bool MsSansSerifLoaded() {
  static const bool loaded =
      QFontDatabase::addApplicationFont(QString::fromLatin1(kMsSansSerifFile)) >= 0;
  return loaded;
}

}  // namespace

QFont MsSansSerif(int pixels, bool bold) {
  // The strike is a bitmap: Qt draws it at its own pixels whatever the scale
  // factor, so at 2 the letters would stand half size and spaced out. There
  // the scalable stand-in keeps the text as large as the window.
  const bool unscaled = !qGuiApp || qGuiApp->devicePixelRatio() == 1.0;
  const bool strike = pixels == kStrikePixels && !bold && unscaled && MsSansSerifLoaded();
  QFont font(strike ? QStringLiteral("MS Sans Serif") : QStringLiteral("FreeSans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QFont MsSansSerifPoints(double points, bool bold) {
  QFont font = MsSansSerif(static_cast<int>(std::lround(points * kPixelsPerPoint)), bold);
  font.setPointSizeF(points);
  return font;
}

}  // namespace desktop
