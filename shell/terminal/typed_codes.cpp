#include "shell/terminal/typed_codes.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "shell/terminal/byte_entry.h"
#include "shell/terminal/byte_glyphs.h"

namespace shell {
namespace {

std::vector<std::uint8_t> CodesOf(const QString& text) {
  std::vector<std::uint8_t> codes;
  for (QChar ch : text) {
    if (auto code = CodeForTypedCharacter(ch.unicode())) codes.push_back(*code);
  }
  return codes;
}

}  // namespace

std::vector<std::uint8_t> TypedCodes(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return {kEnterCode};
    case Qt::Key_Backspace:
      return {kBackspaceCode};
    case Qt::Key_Delete:
      // Delete edits the field like the arrow keys move in it; it types no
      // character, although some platforms give it the text 127.
      return {};
    default:
      break;
  }
  // Ctrl with a letter types the letter's control code on the Windows
  // desktop, whatever else the field makes of the key; not every platform
  // puts that code into the event's text. Ctrl with Alt is AltGr there.
  const Qt::KeyboardModifiers mods = event.modifiers();
  if ((mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::MetaModifier)) &&
      event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
    return {static_cast<std::uint8_t>(event.key() - Qt::Key_A + 1)};
  }
  return CodesOf(event.text());
}

std::vector<std::uint8_t> CommittedCodes(const QInputMethodEvent& event) {
  return CodesOf(event.commitString());
}

}  // namespace shell
