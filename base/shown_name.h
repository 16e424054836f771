// Text the programs did not write themselves, as a terminal line shows it: a
// file name, a device's path, an environment variable's value, the strings a
// USB device reports about itself. Such text may hold any byte: a newline
// would split a message, an ESC or a C1 code would drive the user's
// terminal. So every C0 code and DEL becomes its control picture (a newline
// ␊, ESC ␛), CR, LF, TAB and BS included, and the C1 codes and bytes that
// are no UTF-8 the missing character's box. The received bytes of the
// Terminal tab use the same pictures (shell/terminal/byte_glyphs.h). The
// messages around such text are UTF-8, and so is the text shown.
#pragma once

#include <cstddef>
#include <string>

namespace base {

// The character `character` shows as in a line (see above); every other
// character stays.
char32_t CharacterInLine(char32_t character);

// `text` with each character as CharacterInLine shows it; shown once, it is
// shown for good (ShownName(ShownName(x)) == ShownName(x)).
std::string ShownName(const std::string& text);

// The characters a UTF-8 text takes on a terminal line, one per character
// (the tool's own texts hold no wide or combining characters).
std::size_t ShownWidth(const std::string& text);

}  // namespace base
