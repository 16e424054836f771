// The COM ports the board tool offers by number: COM1 to COM9, the items of
// the window's COM menu; TORVIK.ini's PortNumber is one of them, or 0.
#pragma once

namespace shell {

inline constexpr int kComItems = 9;

}  // namespace shell
