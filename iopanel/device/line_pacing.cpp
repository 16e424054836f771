#include "iopanel/device/line_pacing.h"

#include <algorithm>

double LinePacing::Arrival(double seen) {
  inbound_free_ = std::max(seen, inbound_free_) + byte_time_;
  return inbound_free_;
}

double LinePacing::ReplyDelivered(double ready) {
  outbound_free_ = std::max(ready, outbound_free_) + byte_time_;
  return outbound_free_;
}
