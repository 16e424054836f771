// torvik terminal: keys out as the tab's "Text senden" sends them, received
// bytes shown as text, until Ctrl+] or Ctrl+A Ctrl+Q (or the end of input,
// or a signal).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "shell/cli/console_command_ui.h"
#include "shell/cli/interruption.h"
#include "shell/cli/locale_text.h"
#include "shell/cli/port_choice.h"
#include "shell/cli/port_commands.h"
#include "shell/cli/port_session.h"
#include "shell/cli/raw_keyboard.h"
#include "shell/cli/received_text.h"
#include "shell/cli/run_command_line.h"
#include "shell/cli/stoppable_output.h"
#include "shell/cli/typed_keys.h"

namespace cli {
namespace {

// The loop looks at the line this often when no key comes, as the tab's
// poll does every 100 ms; short enough that an echo feels immediate.
constexpr int kPollMs = 20;
// An Escape with nothing after it within this time was the Escape key: a
// terminal sends the bytes of one key's sequence together.
constexpr int kEscapeWaitMs = 50;

// Both ways out, in the first line's words.
constexpr char kLeaveKeysText[] = "Beenden mit Strg+] oder Strg+A, dann Strg+Q";

}  // namespace

int TerminalCommand(const PortOptions& options, PortCommandContext& context) {
  Console& console = context.console;
  if (::isatty(context.keyboardFd) != 1) {
    console.line(
        "torvik: terminal: die Standardeingabe ist kein Terminal (für Skripte: torvik monitor "
        "--send TEXT)");
    return kExitUsage;
  }
  UseEnvironmentLocale();
  // A stop signal ends the port's look-up and the loop at its next turn;
  // once the keyboard is raw, its settings come back before the signal is
  // even noted.
  CatchInterruptions();
  const PreparedPort prepared = PreparePort(options.comNumber, context.driverChoice, context.port);
  if (prepared.status) {
    if (!InterruptionRequested()) console.line(ErrorLine(prepared.failure));
    return *prepared.status;
  }
  if (!prepared.note.empty()) console.line(prepared.note);
  if (!prepared.hint.empty()) console.line(prepared.hint);
  PortSession session(context.port, console, prepared.comNumber, options.baud, prepared.reopening);
  if (!session.open()) return InterruptionRequested() ? InterruptedExitStatus() : kExitFailed;
  RawKeyboard keyboard(context.keyboardFd);
  if (!keyboard.ok()) {
    console.line(ErrorLine("die Einstellungen des Terminals lassen sich nicht setzen"));
    return kExitFailed;
  }
  // Said once every key already goes to the board, so that nothing typed
  // after it is edited or echoed by the terminal instead.
  console.line(PortLine(session, options.baud) + ". " + kLeaveKeysText);
  OutputSink output(context.outputFd, context.outputClosedAtStart);
  ReceivedText text(options.raw);
  TypedBytes typedBytes;
  KeyDecoder& keys = typedBytes.keys();
  int status = kExitOk;
  bool left = false;
  for (;;) {
    if (InterruptionRequested()) {
      status = InterruptedExitStatus();
      break;
    }
    pollfd input{context.keyboardFd, POLLIN, 0};
    const int ready = ::poll(&input, 1, keys.waitingAfterEscape() ? kEscapeWaitMs : kPollMs);
    TypedKeys typed;
    if (ready > 0) {
      char buffer[256];
      const ssize_t n = ::read(context.keyboardFd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // The terminal has gone (hung up): nobody to type. It ends as its
        // SIGHUP would, even when the failed read comes before the signal.
        status = 128 + SIGHUP;
        break;
      }
      typedBytes.feed(buffer, static_cast<std::size_t>(n), typed);
    } else if (ready == 0) {
      keys.quiet(typed);
    }
    for (std::uint8_t code : typed.codes) session.send(code);
    if (typed.leave) {
      left = true;
      break;
    }

    std::vector<std::uint8_t> received;
    session.receive(received);
    if (!received.empty() && !output.write(text.add(received))) {
      status = kExitFailed;
      break;
    }
    if (session.failed()) {
      status = kExitFailed;
      break;
    }
  }
  keyboard.restore();
  // A stop signal says how the tool ended; a closed terminal's SIGHUP gives
  // the 129 its failed read already chose.
  if (InterruptionRequested()) {
    status = InterruptedExitStatus();
  } else if (output.failed()) {
    console.line(ErrorLine("die Ausgabe lässt sich nicht schreiben"));
  }
  // The board's text may have ended mid-line; the shell's prompt should not.
  output.write("\n");
  // Said after the keyboard is the shell's again, so that it is the last
  // line before the prompt.
  if (left && status == kExitOk) console.line("Terminal beendet");
  return status;
}

}  // namespace cli
