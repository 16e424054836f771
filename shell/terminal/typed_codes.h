// The 8-bit codes a character event types into a sending field.
#pragma once

#include <cstdint>
#include <vector>

class QInputMethodEvent;
class QKeyEvent;

namespace shell {

// Every character a key types, printable or not, in Windows-1252: Enter
// gives 13, Backspace 8, Ctrl with a letter its control code (Ctrl+A 1,
// Ctrl+C 3, Ctrl+V 22). The field's own editing still happens (Ctrl+V
// pastes), but the pasted text itself is no typed character and is not sent.
// Keys that type nothing (arrows, Delete, Shift+Insert) give no code.
std::vector<std::uint8_t> TypedCodes(const QKeyEvent& event);

// The characters an input method commits (a dead key, a compose sequence),
// one code each, in the same code page. Text still being composed types
// nothing yet.
std::vector<std::uint8_t> CommittedCodes(const QInputMethodEvent& event);

}  // namespace shell
