// "Text empfangen": a read-only field whose control pictures (␍ for a
// received 13) are drawn so that they can be read. A font draws a control
// picture as two or three letters stacked in the space of one, each a few
// pixels high and grey at the form's 8 points; here the picture's letters
// stand side by side in a box of the text's colour, as tall as the text. The
// field's characters stay the pictures; only their drawing differs.
#pragma once

#include <QPlainTextEdit>

namespace shell {

class ControlPictureField : public QPlainTextEdit {
 public:
  explicit ControlPictureField(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
};

// The letters a control picture shows ("CR" for ␍); empty for any other
// character.
QString ControlPictureLetters(QChar ch);

}  // namespace shell
