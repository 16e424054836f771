#include "desktop/ms_sans_serif.h"

#include <QFontDatabase>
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
  const bool strike = pixels == kStrikePixels && !bold && MsSansSerifLoaded();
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
