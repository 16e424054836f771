// A read-only listing whose lowest visible line is always whole.
#pragma once

#include <QPlainTextEdit>

namespace shell {

class WholeLinesMemo : public QPlainTextEdit {
 public:
  explicit WholeLinesMemo(QWidget* parent);

  // Trims the text area to a whole number of the font's lines, at the top
  // of the text as when scrolled, and leaves the rest of the field blank
  // below the last line. Call it once the field has its font and size.
  void fitWholeLines();
};

}  // namespace shell
