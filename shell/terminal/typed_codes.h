// The 8-bit codes a key press types into a sending field.
#pragma once

#include <cstdint>
#include <vector>

class QKeyEvent;

namespace shell {

// Enter gives 13 and Backspace 8; other keys give the Latin-1 codes of their
// text. Editing commands of the field (paste, copy, cut, undo, redo, select
// all) and keys without text type nothing, so pasted text is never sent.
std::vector<std::uint8_t> typedCodes(const QKeyEvent& event);

}  // namespace shell
