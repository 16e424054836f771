// Which of several pseudo-terminals the window holds open as its port.
#pragma once

#include <initializer_list>

#include "tests/support/pty_peer.h"

namespace shell::testing {

// Sends one byte on the open port (SENDBYTE) and returns the COM number of
// the peer it reached, 0 when it reached none of them.
int OpenPortAmong(std::initializer_list<test_support::PtyPeer*> peers);

}  // namespace shell::testing
