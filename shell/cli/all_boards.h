// flash, verify, fuses, read and info with --all: the same command on every
// attached board (or those the repeated --device names) at once, one thread
// and one driver per board, each board under the rules of one (its own
// claim, verify, release and failure texts; their waits sleep instead of
// spinning, sleeping_waits.h). Their lines go to one shared
// display (board_lines.h); at the end a table says each board's result and
// time. A stop signal stops every board at its next chip call, and each
// lets its target go as one board does.
#pragma once

#include <ostream>

#include "ftdi/driver_choice.h"
#include "shell/cli/command_line.h"
#include "shell/cli/console.h"

namespace cli {

// `choice`: the program's driver choice, whose driver every board's own
// is made from; `console`: the command's console on `err`, for the lines
// before the boards start and the table after them; `terminal`: `err` is a
// terminal. Returns the exit status: 0 only when every board is done.
int RunAllBoards(const Invocation& invocation, const ftdi::DriverChoice& choice, Console& console,
                 std::ostream& err, bool terminal);

}  // namespace cli
