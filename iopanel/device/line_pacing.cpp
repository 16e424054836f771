/*
 * Each direction remembers when it falls free; a byte starts then or when ready, whichever is
 * later.
 */
#include "iopanel/device/line_pacing.h"

#include <algorithm>

namespace iopanel {

double LinePacing::arrival(double seen) {
  inboundFree_ = std::max(seen, inboundFree_) + byteTime_;
  return inboundFree_;
}

double LinePacing::replyDelivered(double ready) {
  outboundFree_ = std::max(ready, outboundFree_) + byteTime_;
  return outboundFree_;
}

}  // namespace iopanel
