// The window's two services for the programming commands: the modal error box
// and the dispatch of waiting events. Held here once per process; the window
// installs them at start, tests install recorders. Until something is
// installed both calls do nothing, so the link also runs headless.
#include "isp/command_ui.h"

#include <utility>

namespace isp {
namespace {
CommandUi InstalledUi;
}  // namespace

void SetCommandUi(CommandUi ui) {
  InstalledUi = std::move(ui);
}

void ShowErrorBox(const std::string& text) {
  if (InstalledUi.showErrorBox) InstalledUi.showErrorBox(text);
}

void PumpMessages() {
  if (InstalledUi.pumpMessages) InstalledUi.pumpMessages();
}

}  // namespace isp
