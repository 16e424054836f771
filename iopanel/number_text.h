// The panel's one number format, as its text boxes show voltages and values.
#ifndef IOPANEL_NUMBER_TEXT_H
#define IOPANEL_NUMBER_TEXT_H

#include <string>

namespace iopanel {

// A minus sign for a negative number, otherwise one blank; then the magnitude:
// whole numbers in plain digits, anything else with at most 15 significant
// digits, trailing zeros dropped, "." as the point whatever the locale and no
// "0" before the point below 1 (0.02 gives " .02").
std::string NumberText(double x);

}  // namespace iopanel

#endif
