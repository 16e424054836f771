#include "shell/terminal/typed_codes.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "shell/terminal/byte_entry.h"
#include "shell/terminal/byte_glyphs.h"

namespace shell {

std::vector<std::uint8_t> typedCodes(const QKeyEvent& event) {
  static constexpr QKeySequence::StandardKey kEditingCommands[] = {
      QKeySequence::Paste, QKeySequence::Copy, QKeySequence::Cut,
      QKeySequence::Undo,  QKeySequence::Redo, QKeySequence::SelectAll,
  };
  for (QKeySequence::StandardKey command : kEditingCommands) {
    if (event.matches(command)) return {};
  }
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
  std::vector<std::uint8_t> codes;
  for (QChar ch : event.text()) {
    if (auto code = codeForTypedCharacter(ch.unicode())) codes.push_back(*code);
  }
  return codes;
}

}  // namespace shell
