// torvik monitor: what arrives on the port, printed, for a while or until
// the awaited texts came; for scripts and CI jobs.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "shell/cli/console_command_ui.h"
#include "shell/cli/expect_list.h"
#include "shell/cli/interruption.h"
#include "shell/cli/locale_text.h"
#include "shell/cli/port_choice.h"
#include "shell/cli/port_commands.h"
#include "shell/cli/port_session.h"
#include "shell/cli/received_text.h"
#include "shell/cli/run_command_line.h"
#include "shell/cli/stoppable_output.h"
#include "shell/terminal/byte_entry.h"
#include "shell/terminal/byte_glyphs.h"

namespace cli {
namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(10);

int Usage(Console& console, const std::string& error) {
  console.line("torvik: " + error);
  console.line("Hilfe: torvik --help");
  return kExitUsage;
}

// A text in the locale as Windows-1252 codes; nullopt names, in `bad`, what
// cannot be said on the line.
std::optional<std::vector<std::uint8_t>> LineCodes(const std::string& text, std::string* bad) {
  const auto decoded = DecodeLocaleText(text);
  if (!decoded) {
    *bad = text;
    return std::nullopt;
  }
  std::vector<std::uint8_t> codes;
  for (char32_t character : *decoded) {
    const auto code = character <= 0xFFFF
                          ? shell::CodeForTypedCharacter(static_cast<char16_t>(character))
                          : std::nullopt;
    if (!code) {
      *bad = LocaleText(character);
      return std::nullopt;
    }
    codes.push_back(*code);
  }
  return codes;
}

std::u32string DecodedLine(const std::vector<std::uint8_t>& codes) {
  std::u32string text;
  for (std::uint8_t code : codes) text.push_back(shell::Windows1252Character(code));
  return text;
}

}  // namespace

int MonitorCommand(const PortOptions& options, PortCommandContext& context) {
  Console& console = context.console;
  UseEnvironmentLocale();
  std::vector<std::u32string> expected;
  std::vector<std::vector<std::uint8_t>> sends;
  std::string bad;
  for (const std::string& text : options.expects) {
    const auto codes = LineCodes(text, &bad);
    if (!codes) return Usage(console, "--expect: \"" + bad + "\" gibt es in Windows-1252 nicht");
    expected.push_back(DecodedLine(*codes));
  }
  for (const std::string& text : options.sends) {
    const auto codes = LineCodes(text, &bad);
    if (!codes) return Usage(console, "--send: \"" + bad + "\" gibt es in Windows-1252 nicht");
    sends.push_back(*codes);
  }

  // Ctrl+C, SIGTERM, SIGHUP or SIGQUIT end the listening at the next look
  // at the line; a reader that went away (a pipe into head) is already a
  // failed write, not a signal.
  CatchInterruptions();
  const PreparedPort prepared = PreparePort(options.comNumber, context.driverChoice, context.port);
  if (prepared.status) {
    console.line(ErrorLine(InterruptionRequested() ? kInterruptedText : prepared.failure));
    return *prepared.status;
  }
  if (!prepared.note.empty()) console.line(prepared.note);
  if (!prepared.hint.empty()) console.line(prepared.hint);
  PortSession session(context.port, console, prepared.comNumber, options.baud, prepared.reopening);
  if (!session.open()) return kExitFailed;
  // A log says which line it heard; the text itself goes to stdout.
  console.line(PortLine(session, options.baud));

  // The reset comes after the port is open, so that a program that greets
  // once is heard from its first byte; what the old run sent is dropped
  // while the target is held.
  if (options.reset && !context.resetTarget([&session] { session.clearInput(); })) {
    return InterruptionRequested() ? InterruptedExitStatus() : kExitFailed;
  }
  for (const auto& codes : sends) {
    for (std::uint8_t code : codes) session.send(code);
    session.send(shell::kEnterCode);  // as Enter in "Text senden"
  }

  ExpectList expects(expected);
  OutputSink output(context.outputFd, context.outputClosedAtStart);
  ByteNumbers numbers;
  bool lineOpen = false;
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(options.seconds));
  while (!InterruptionRequested() && !output.failed() && !session.failed() &&
         !(expected.size() > 0 && expects.allSeen()) && std::chrono::steady_clock::now() < end) {
    std::vector<std::uint8_t> received;
    session.receive(received);
    if (received.empty()) {
      std::this_thread::sleep_for(kPollPeriod);
      continue;
    }
    output.write(options.bytes ? numbers.add(received) : ConsoleText(received));
    lineOpen = received.back() != '\n';
    for (std::uint8_t b : received) expects.feed(shell::Windows1252Character(b));
  }
  // A log's last line ends, even where the program's text stopped mid-line.
  if (options.bytes) {
    output.write(numbers.finish());
  } else if (lineOpen) {
    output.write("\n");
  }

  if (InterruptionRequested()) {
    console.line(ErrorLine(kInterruptedText));
    return InterruptedExitStatus();
  }
  if (output.failed()) {
    console.line(ErrorLine("die Ausgabe lässt sich nicht schreiben"));
    return kExitFailed;
  }
  if (session.failed()) return kExitFailed;
  if (!expects.allSeen()) {
    console.line(ErrorLine("nicht empfangen: \"" + options.expects[expects.seen()] + "\""));
    return kExitFailed;
  }
  if (!session.connected()) {
    console.line(ErrorLine("COM" + std::to_string(session.comNumber()) + ": " + session.path() +
                           " ist nicht zurückgekommen"));
    return kExitFailed;
  }
  if (!expected.empty()) console.line("Monitor: ok");
  return kExitOk;
}

}  // namespace cli
