/*
 * Maps a reading linearly: 3.75 twips per step above 50.
 */
#include "iopanel/shape_width.h"

namespace iopanel {

float ShapeWidth(std::int64_t analogValue) {
  return static_cast<float>(static_cast<double>(analogValue) / 4.0 * 15.0 + 50.0);
}

}  // namespace iopanel
