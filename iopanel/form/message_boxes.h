// The program's message boxes, all captioned with its title.
#ifndef IOPANEL_FORM_MESSAGE_BOXES_H
#define IOPANEL_FORM_MESSAGE_BOXES_H

#include <string>

class QWidget;

namespace iopanel {

inline constexpr char kProgramTitle[] = "TELMA1";

// One OK button, no icon; waits until the user closes it.
void ShowProgramMessage(QWidget* parent, const std::string& text);

// The report of a library or routine that could not be bound.
void ShowBindingErrorBox(const std::string& text);

}  // namespace iopanel

#endif
