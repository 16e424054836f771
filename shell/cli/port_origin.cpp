/*
 * Decides, before a port that went away is opened again, whether its COM number still leads to the
 * device first opened. JudgeReopening picks the rule by the origin's kind: a virtual board is
 * asked for its port, a real board is recognised by its USB serial number, and with a plain
 * mapping only a pseudo-terminal is questioned. The rules see the system through the functions in
 * OriginLookup, which SystemOriginLookup fills. For a number mapped to a board, the mapping is
 * renewed first and the number resolved afterwards.
 */
#include "shell/cli/port_origin.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "base/stop_signals.h"
#include "serialline/port_diagnosis.h"

namespace cli {
namespace {

// Linux gives the slaves of /dev/ptmx the majors 136 to 143.
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

Reopening Judged(Reopening::Verdict verdict, std::string path) {
  return {verdict, std::move(path), {}};
}

Reopening NotTheSame(const PortOrigin& origin, const std::string& path) {
  const std::string com = "COM" + std::to_string(origin.comNumber) + ": " + path;
  if (origin.kind == PortOrigin::Kind::kMapping) {
    return {Reopening::Verdict::kNotTheSame, path,
            com + " ist nicht mehr das Pseudo-Terminal von vorher und wird nicht geöffnet"};
  }
  return {Reopening::Verdict::kNotTheSame, path,
          com + " ist nicht mehr der Port des Boards und wird nicht geöffnet; warte auf das Board"};
}

Reopening JudgeVirtualBoard(const PortOrigin& origin, const OriginLookup& lookup) {
  const ftdi::BoardPort board =
      lookup.askVirtualBoard ? lookup.askVirtualBoard() : ftdi::BoardPort{};
  using Answer = ftdi::BoardPort::Answer;
  if (board.answer == Answer::kStopped) return Judged(Reopening::Verdict::kStopped, {});
  if (board.answer == Answer::kSilent) {
    return {Reopening::Verdict::kBoardSilent,
            {},
            SilentBoardText(
                board, "COM" + std::to_string(origin.comNumber) + " wird nicht wieder geöffnet")};
  }
  // This has to come before comPath, which resolves through the mapping: a board that moved from
  // /dev/pts/3 to /dev/pts/5 is then found at its new path.
  if (board.answer == Answer::kFound && origin.mapped) lookup.map(origin.comNumber, board.path);
  const auto path = lookup.comPath(origin.comNumber);
  if (!path || !lookup.present(*path)) return Judged(Reopening::Verdict::kAbsent, {});
  // A device busy with more questions than it takes has its port still; it
  // is asked again at the next look.
  if (board.answer == Answer::kBusy) return Judged(Reopening::Verdict::kAbsent, *path);
  if (board.answer == Answer::kFound && lookup.sameDevice(*path, board.path)) {
    return Judged(Reopening::Verdict::kOpen, *path);
  }
  // Also reached when no board answers although the path exists, since another program may hold
  // that device by now.
  return NotTheSame(origin, *path);
}

Reopening JudgeRealBoard(const PortOrigin& origin, const OriginLookup& lookup) {
  if (origin.mapped) {
    // While the chip has no port, the old mapping stays and the presence check below decides.
    if (const auto now = lookup.chipPort(origin.chipSerial)) lookup.map(origin.comNumber, *now);
  }
  const auto path = lookup.comPath(origin.comNumber);
  if (!path || !lookup.present(*path)) return Judged(Reopening::Verdict::kAbsent, {});
  const auto serial = lookup.usbSerialOf(*path);
  // A board without a serial number cannot be told from another one, so an empty serial never
  // matches.
  const bool same = serial && !origin.chipSerial.empty() && *serial == origin.chipSerial;
  return same ? Judged(Reopening::Verdict::kOpen, *path) : NotTheSame(origin, *path);
}

Reopening JudgeMapping(const PortOrigin& origin, const OriginLookup& lookup) {
  const auto path = lookup.comPath(origin.comNumber);
  if (!path || !lookup.present(*path)) return Judged(Reopening::Verdict::kAbsent, {});
  // Any other device is accepted by its path alone, with no check that it is the same hardware.
  if (!lookup.isPseudoTerminal(*path)) return Judged(Reopening::Verdict::kOpen, *path);
  // The pseudo-terminal that went is gone for good; at its number is the
  // next program's, unless it is the one the running virtual board serves.
  if (lookup.askVirtualBoard) {
    const ftdi::BoardPort board = lookup.askVirtualBoard();
    if (board.answer == ftdi::BoardPort::Answer::kStopped) {
      return Judged(Reopening::Verdict::kStopped, {});
    }
    if (board.answer == ftdi::BoardPort::Answer::kFound && lookup.sameDevice(*path, board.path)) {
      return Judged(Reopening::Verdict::kOpen, *path);
    }
  }
  return NotTheSame(origin, *path);
}

}  // namespace

Reopening JudgeReopening(const PortOrigin& origin, const OriginLookup& lookup) {
  switch (origin.kind) {
    case PortOrigin::Kind::kVirtualBoard:
      return JudgeVirtualBoard(origin, lookup);
    case PortOrigin::Kind::kRealBoard:
      return JudgeRealBoard(origin, lookup);
    case PortOrigin::Kind::kMapping:
      break;
  }
  return JudgeMapping(origin, lookup);
}

bool SameDeviceNode(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  // stat follows links, so a by-id link and the ttyUSB0 behind it give the same device number. The
  // character device test is there because st_rdev identifies nothing for an ordinary file.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         S_ISCHR(first.st_mode) && first.st_rdev == second.st_rdev;
}

// The lambdas hold `port` by reference, so it must outlive the lookup; `driver` is copied.
// askVirtualBoard stays empty for other drivers, which JudgeMapping tests before calling it.
OriginLookup SystemOriginLookup(const ftdi::DriverChoice& driver, serva::MappedComPort& port) {
  OriginLookup lookup;
  if (driver.driver == "virtual") {
    lookup.askVirtualBoard = [driver] {
      return ftdi::FindBoardSerialPort(driver, base::StopRequested);
    };
  }
  lookup.chipPort = [](const std::string& serial) { return ftdi::ChipSerialPortNow(serial); };
  lookup.usbSerialOf = [](const std::string& path) { return ftdi::UsbSerialOfNode(path); };
  lookup.comPath = [&port](int n) { return serva::ComPortPath(n, port.mapping()); };
  lookup.present = [](const std::string& path) { return serva::PortDevicePresent(path); };
  lookup.sameDevice = SameDeviceNode;
  lookup.isPseudoTerminal = [](const std::string& path) {
    struct stat node {};
    // lstat examines a link itself, so a link leading to a pseudo-terminal does not count as one,
    // and JudgeMapping lets it be opened by its name.
    return ::lstat(path.c_str(), &node) == 0 && S_ISCHR(node.st_mode) &&
           major(node.st_rdev) >= kFirstPtySlaveMajor && major(node.st_rdev) <= kLastPtySlaveMajor;
  };
  lookup.map = [&port](int n, const std::string& path) { port.map(serva::ComMapping{n, path}); };
  return lookup;
}

std::string SilentBoardText(const ftdi::BoardPort& answer, const std::string& then) {
  if (answer.answer == ftdi::BoardPort::Answer::kBusy) {
    return "das virtuelle Board ist belegt und nennt seinen Port nicht; " + then;
  }
  return "das virtuelle Board antwortet nicht auf die Frage nach seinem Port (ist virtual-board "
         "angehalten?); " +
         then;
}

}  // namespace cli
