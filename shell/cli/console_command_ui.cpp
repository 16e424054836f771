/*
 * Turns error boxes into console lines; after an interruption one fixed line replaces them all,
 * however many boxes follow.
 */
#include "shell/cli/console_command_ui.h"

#include "ftdi/open_hint.h"
#include "isp/d2xx_unit.h"
#include "shell/cli/interruption.h"

namespace cli {

std::string ErrorLine(const std::string& text) {
  return text.empty() ? std::string("Fehler") : "Fehler: " + text;
}

void ConsoleCommandUi::showErrorBox(const std::string& text) {
  ++boxes_;
  if (InterruptionRequested()) {
    if (!toldInterruption_) console_.line(ErrorLine(kInterruptedText));
    toldInterruption_ = true;
    return;
  }
  console_.line(ErrorLine(text));
  if (openHint_ && isp::IsOpenFailureBox(text)) console_.line(openHint_());
}

// Holds the driver by reference, so it must outlive the function; the failure is read when the
// hint is printed.
std::function<std::string()> OpenHintOf(const ftdi::FtdiDriver& driver) {
  return [&driver] { return ftdi::OpenHintLine(driver.lastOpenFailure()); };
}

}  // namespace cli
