// The cause of this process's last refused claim where the board folder was
// it, for the libftdi driver's hint (ftdi/standin_claim_refusal.h). Read and
// set under the bus lock.
#pragma once

#include <string>

namespace vboard {

std::string& LastClaimRefusal();

}  // namespace vboard
