/*
 * Registers one font file on first use and builds each requested font from the family it yields,
 * or from the system's fixed font.
 */
#include "desktop/courier.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace desktop {
namespace {

constexpr const char* kLiberationMonoFile =
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

// The family the file registers, once per process; empty without the file.
QString LiberationMonoFamily() {
  // A failed load is remembered too, so the first call belongs after the QGuiApplication is
  // constructed.
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kLiberationMonoFile));
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

}  // namespace

QFont Courier(int pixels) {
  const QString family = LiberationMonoFamily();
  QFont font =
      family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
  // The hint and the pitch guide Qt's matching if the family has to be substituted.
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace desktop
