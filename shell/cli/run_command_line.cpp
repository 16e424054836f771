/*
 * Takes the arguments to an exit status. The overload without streams wraps stdout and stderr and
 * calls the other one, which settles usage errors, --help and --version first, then list, the port
 * commands and --all; only a command for a single board gets past these to the driver and
 * programmer built at the end. Output the user asked for counts as part of the result, so a
 * success whose lines were lost is reported as a failure, and a stop signal during a single-board
 * command replaces that command's status.
 */
#include "shell/cli/run_command_line.h"

#include <unistd.h>

#include "base/shown_name.h"
#include "ftdi/chip_list.h"
#include "ftdi/driver_choice.h"
#include "ftdi/open_hint.h"
#include "isp/programmer.h"
#include "isp/target_reset.h"
#include "serialline/standard_descriptors.h"
#include "shell/cli/all_boards.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/command_line.h"
#include "shell/cli/console_notes.h"
#include "shell/cli/interruption.h"
#include "shell/cli/list_command.h"
#include "shell/cli/port_commands.h"
#include "shell/cli/stoppable_output.h"
#include "shell/common/serva_waits.h"

namespace cli {

// TORVIK_VERSION is joined to its neighbours by the preprocessor and compiler, so the build has to
// define it as a quoted string literal, not as bare digits.
std::string VersionText() {
  return "KELDRA TORVIK Version V" TORVIK_VERSION "\n";
}

std::string UsageText() {
  return "Aufruf: torvik                        das Fenster öffnen\n"
         "        torvik [--device SERIENNUMMER] BEFEHL\n"
         "        torvik --all [--device SERIENNUMMER]... BEFEHL\n"
         "\n"
         "Befehle, ohne Fenster und ohne Bildschirm:\n"
         "  flash DATEI.hex   die HEX-Datei in den Flash schreiben, wie \"HEX  >  Flash\",\n"
         "                    mit den Wartezeiten des Datenblatts (sonst --paced)\n"
         "  verify DATEI.hex  den Flash mit der HEX-Datei vergleichen, nichts schreiben\n"
         "  fuses extern      Fuses: Externer Quarz (high 0xDF, low 0xBF)\n"
         "  fuses intern8     Fuses: Interner Oszillator 8 MHz (high 0xDF, low 0xA4)\n"
         "  fuses boot        Fuses: Bootloader 0x3C00 (high 0xDA, low 0xBF)\n"
         "  read DATEI.hex    die 32 KB Flash in eine HEX-Datei lesen\n"
         "  info              Signatur, Fuses und Lock-Bits des ATmega32 zeigen\n"
         "  list              die angeschlossenen FT232R mit Seriennummer zeigen\n"
         "  terminal [COMn]   ein Terminal am COM-Port, wie der Tab \"Terminal\";\n"
         "                    Beenden mit Strg+] oder Strg+A, dann Strg+Q\n"
         "  monitor [COMn]    zeigen, was am COM-Port ankommt, für Skripte\n"
         "\n"
         "Ohne COMn nehmen terminal und monitor den Port des Boards (mit\n"
         "TORVIK_FTDI=virtual den des virtuellen Boards), sonst den aus TORVIK.ini,\n"
         "sonst COM1.\n"
         "  --baud N           die Baudrate (sonst 9600)\n"
         "  --raw              terminal: CR und LF so zeigen, wie sie kommen,\n"
         "                     nicht jedes Zeilenende als neue Zeile\n"
         "  --for SEKUNDEN     monitor: so lange zuhören (sonst 10)\n"
         "  --expect TEXT      monitor: auf diesen Text warten (mehrmals: in dieser Folge)\n"
         "  --send TEXT        monitor: den Text und 13 senden, wie Enter im Tab\n"
         "  --reset            monitor: das Board nach dem Öffnen des Ports zurücksetzen\n"
         "  --bytes            monitor: die Bytes als Dezimalzahlen zeigen\n"
         "\n"
         "Optionen:\n"
         "  --device SERIENNUMMER  der FTDI-Chip mit dieser USB-Seriennummer\n"
         "                         (sonst TORVIK_FTDI_DEVICE, sonst der erste)\n"
         "  --all                  flash, verify, fuses, read, info: alle angesteckten\n"
         "                         FT232R zugleich, oder die mit --device genannten\n"
         "                         (dann mehrmals); read schreibt DATEI-SERIENNUMMER.hex\n"
         "  --paced                flash, verify, read: die Wartezeiten des Fensters\n"
         "                         (sonst die des Datenblatts, die Seiten so schnell,\n"
         "                         wie der Takt des Ziels es erlaubt)\n"
         "  --help                 diese Hilfe\n"
         "  --version              die Version\n"
         "\n"
         "Meldungen und Fortschritt kommen auf stderr, was monitor empfängt auf\n"
         "stdout. Exit-Status: 0 erledigt (monitor: jeder erwartete Text kam,\n"
         "--all: auf jedem Board), 1 Befehl fehlgeschlagen, 2 falscher Aufruf,\n"
         "130 mit Strg+C abgebrochen, 143 mit SIGTERM, 129 mit SIGHUP (Terminal\n"
         "geschlossen), 131 mit SIGQUIT.\n"
         "TORVIK_FTDI=virtual nimmt das virtuelle Board.\n";
}

namespace {

// Handles only the commands that need a programmer. RunCommandLine has returned for help, version,
// list, terminal and monitor before it gets here, so the default branch is reached only by a
// command added to the enum without a case of its own.
int RunBoardCommand(const Invocation& invocation, BoardSession& session) {
  const isp::Pacing pacing = invocation.paced ? isp::Pacing::kWindow : isp::Pacing::kDatasheet;
  switch (invocation.command) {
    case Command::kFlash:
      return FlashCommand(session, invocation.file, pacing);
    case Command::kVerify:
      return VerifyCommand(session, invocation.file, pacing);
    case Command::kFuses:
      return FusesCommand(session, invocation.preset);
    case Command::kRead:
      return ReadCommand(session, invocation.file, pacing);
    case Command::kInfo:
      return InfoCommand(session);
    default:
      return kExitUsage;
  }
}

// --help and --version: the output is what was asked for, so a failed
// write (stdout on a full disk, a closed pipe, or closed when the tool
// started) fails the call.
int Answer(std::ostream& out, std::ostream& err, const std::string& text) {
  // A descriptor closed at the start is asked about separately, before anything is written to it.
  // The flush has to come before good(), because text still in the buffer has not failed yet: with
  // stdout on a full disk the insertion alone could look fine, and the call would end with 0.
  if (!serva::ClosedAtStart(STDOUT_FILENO)) {
    out << text;
    out.flush();
    if (out.good()) return kExitOk;
  }
  err << "torvik: stdout kann nicht geschrieben werden\n";
  err.flush();
  return kExitFailed;
}

// A command whose result line or requested output was lost has failed.
int Finished(int status, const Console& console) {
  // Lost lines only turn a 0 into kExitFailed; a status that already tells of a failure is passed
  // on, so its more exact meaning is kept.
  return status == kExitOk && console.linesLost() ? kExitFailed : status;
}

// The port lives in this frame and the context refers to it and to the reset function, so both
// last exactly as long as the command that uses them.
int RunPortCommand(const Invocation& invocation, const ftdi::DriverChoice& choice,
                   Console& console) {
  serva::MappedComPort port;
  // monitor --reset: one programming command's worth of chip calls, over
  // the chosen driver, stoppable with Ctrl+C like the others.
  auto reset = [&console, &choice](const std::function<void()>& whileHeld) {
    // Everything for the reset is built anew on each call and gone when it returns, so the driver
    // is held only for the reset itself and not for the whole time monitor listens. The caller's
    // whileHeld is handed through to ResetTarget.
    ConsoleNotes notes(console);
    const auto chosen = ftdi::ChooseFtdiDriver(choice, notes);
    InterruptibleDriver driver(*chosen);
    ConsoleCommandUi ui(console, OpenHintOf(driver));
    shell::ServaWaits waits;
    isp::Programmer programmer(driver, ui, waits);
    return isp::ResetTarget(programmer, whileHeld);
  };
  PortCommandContext context{port,         choice,        console,
                             STDIN_FILENO, STDOUT_FILENO, serva::ClosedAtStart(STDOUT_FILENO),
                             reset};
  return invocation.command == Command::kTerminal ? TerminalCommand(invocation.port, context)
                                                  : MonitorCommand(invocation.port, context);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, const ftdi::DriverChoice& environment,
                   std::ostream& out, std::ostream& err, bool terminal) {
  // Comes before the first output: a reader that has gone must show up as a failed write, which
  // Answer and Finished turn into a status, instead of ending the process by SIGPIPE.
  IgnoreBrokenPipes();
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.invocation) {
    // The error quotes the argument, which may hold any byte.
    err << "torvik: " << base::ShownName(parsed.usageError) << "\n"
        << "Hilfe: torvik --help\n";
    err.flush();
    return kExitUsage;
  }
  const Invocation& invocation = *parsed.invocation;
  // Answered before a console or a driver exists, so both work with no board attached and ignore
  // the driver settings of the environment.
  if (invocation.command == Command::kHelp) return Answer(out, err, UsageText());
  if (invocation.command == Command::kVersion) return Answer(out, err, VersionText());

  // --device names the chip as TORVIK_FTDI_DEVICE does, in its place.
  ftdi::DriverChoice choice = environment;
  // Only the copy is changed. Without --device the environment's device stays in force, and
  // RunAllBoards below still gets the untouched environment together with the invocation.
  if (invocation.device) choice.device = *invocation.device;
  Console console(err, terminal);
  // A driver's lines stand among the command's own, after the bar they
  // interrupt.
  ConsoleNotes notes(console);
  // The chips and the target's bytes are the lines of list and info: with
  // stderr closed when the tool started they reach nobody.
  const bool productLost = serva::ClosedAtStart(STDERR_FILENO);
  // Only these two commands stop here. The others go on with stderr closed, since their work is
  // done on the chip, in a file or on stdout.
  if (productLost &&
      (invocation.command == Command::kList || invocation.command == Command::kInfo)) {
    return kExitFailed;
  }
  if (invocation.command == Command::kList) {
    return Finished(ListCommand(ftdi::ListFtdiChips(choice, notes), console), console);
  }
  if (invocation.command == Command::kTerminal || invocation.command == Command::kMonitor) {
    return Finished(RunPortCommand(invocation, choice, console), console);
  }
  // Gets the environment and the invocation, not choice, because --device may be given several
  // times with --all. Its status is returned as it stands, without passing through Finished.
  if (invocation.all) return RunAllBoards(invocation, environment, console, err, terminal);

  const auto chosen = ftdi::ChooseFtdiDriver(choice, notes);
  CatchInterruptions();
  // The order of these locals matters: each one refers to those before it, and they are destroyed
  // in reverse, so the chosen driver outlives the wrapper, the ui and the programmer built on it.
  InterruptibleDriver driver(*chosen);
  ConsoleCommandUi ui(console, OpenHintOf(driver));
  shell::ServaWaits waits;
  isp::Programmer programmer(driver, ui, waits);
  BoardSession session{programmer, ui, console};
  const int status = RunBoardCommand(invocation, session);
  // Asked after the command has returned, and it wins over any status: a flash that came back with
  // 0 just as Ctrl+C was pressed still ends with the interrupted status, 130. The message is
  // printed here only if the ui has not already given it, so the user reads it once.
  if (!InterruptionRequested()) return Finished(status, console);
  if (!ui.toldInterruption()) console.line(ErrorLine(kInterruptedText));
  return InterruptedExitStatus();
}

int RunCommandLine(const std::vector<std::string>& args, const ftdi::DriverChoice& environment) {
  // Both streams give up a write a stop signal interrupts: a tool whose
  // stderr is a pipe nobody reads still ends at Ctrl+C.
  DescriptorStream out(STDOUT_FILENO);
  DescriptorStream err(STDERR_FILENO);
  // The terminal question is put to stderr, because that is the stream the Console writes to;
  // sending stdout to a file does not change how progress is drawn.
  return RunCommandLine(args, environment, out, err, StderrIsTerminal());
}

}  // namespace cli
