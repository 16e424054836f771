// Width of an analog input's bar, in twips.
#ifndef IOPANEL_SHAPE_WIDTH_H
#define IOPANEL_SHAPE_WIDTH_H

#include <cstdint>

namespace iopanel {

// (a / 4) * 15 + 50 twips, worked in double and stored as a 32-bit float:
// 0 gives 50, 1 gives 53.75, 1023 gives 3886.25. The bar's box is 3975 twips
// wide and clips anything wider.
float ShapeWidth(std::int64_t analogValue);

}  // namespace iopanel

#endif
