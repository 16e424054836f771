// Qt's own file dialog with every column in German and wide enough for its
// texts, at any scale.
#pragma once

class QFileDialog;

namespace desktop {

// For a dialog that uses Qt's own widgets (QFileDialog::DontUseNativeDialog
// set): sizes and dates in the default locale, German once
// InstallGermanTranslations has run (Qt's file model writes them in the
// system's, "1.41 KiB" and "1/3/27 3:15 PM" under en_US); the size, type and
// date columns as wide as their texts, and the side bar as wide as its
// places. The type texts are the MIME database's, in the default locale too.
void FitFileDialog(QFileDialog& dialog);

}  // namespace desktop
