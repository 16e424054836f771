#include "iopanel/shape_width.h"

float ShapeWidth(std::int64_t analog_value) {
  return static_cast<float>(static_cast<double>(analog_value) / 4.0 * 15.0 + 50.0);
}
