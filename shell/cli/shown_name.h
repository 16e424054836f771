// A file name as the command line's messages show it. A name may hold any
// byte but "/" and NUL: a newline would split a message, an ESC would drive
// the user's terminal. So it goes through the rule the terminal applies to
// what a board sends (ConsoleCharacterInLine): control codes become their
// control pictures, the C1 codes and bytes that are no UTF-8 the missing
// character's box. The messages around it are UTF-8, and so is the name.
#pragma once

#include <string>

namespace cli {

std::string ShownName(const std::string& name);

// The characters a UTF-8 text takes on a terminal line, one per character
// (the tool's own texts hold no wide or combining characters).
std::size_t ShownWidth(const std::string& text);

}  // namespace cli
