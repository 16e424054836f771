// Which of several pseudo-terminals the window holds open as its port.
#pragma once

#include <initializer_list>

#include "tests/support/pty_peer.h"

namespace shell::testing {

// The COM number of the peer whose device the window holds as its port (and
// to which a byte sent on that port then goes), 0 when it holds none of them.
int OpenPortAmong(std::initializer_list<test_support::PtyPeer*> peers);

}  // namespace shell::testing
