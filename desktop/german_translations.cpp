#include "desktop/german_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace desktop {

void InstallGermanTranslations(QCoreApplication& app) {
  // Numbers, sizes and dates that Qt writes for the program (a file's size
  // and date in the file dialog, the MIME type's name) follow the default
  // locale; the user's own locale (C, en_US) would mix English into German
  // dialogs.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The translator lives as long as the application that uses it.
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_de"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    app.installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace desktop
