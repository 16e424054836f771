// "Courier", the fixed-pitch font a listing names.
#pragma once

#include <QFont>

namespace desktop {

// The font for a control set in "Courier" with an em height of `pixels`.
//
// Liberation Mono (Debian's fonts-liberation2) has the metrics of Courier
// New, so a listing's columns and the number of characters a line of the
// control holds are those of the Windows desktop, on every machine alike:
// it is loaded by path, not looked up by family, so no other "Courier" a
// machine has installed takes its place. Without the file the system's
// fixed-pitch font stands in.
QFont Courier(int pixels);

}  // namespace desktop
