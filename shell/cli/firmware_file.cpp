/*
 * Loads one firmware file into a flash image and an EEPROM image, and prints either what it holds
 * or why it was refused. LoadFirmwareFile peeks at the first bytes, then hands the file to the ELF
 * reader or the Intel HEX loader. Both ways end in the same note flags, which decide whether the
 * content suits the command: flash use turns away EEPROM data alone, EEPROM use a file without
 * EEPROM data. The images belong to the caller and are filled before these last checks, so after a
 * false return they may already hold data and must not be used.
 */
#include "shell/cli/firmware_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/regular_file.h"
#include "base/shown_name.h"
#include "isp/elf_image.h"
#include "isp/flash_upload.h"
#include "isp/hex_loader.h"
#include "shell/cli/console_command_ui.h"
#include "shell/cli/console_hex_loader_view.h"
#include "shell/cli/hex_file_problem.h"

namespace cli {
namespace {

void Refuse(Console& console, const std::string& file, const std::string& why) {
  console.line(ErrorLine(base::ShownName(file) + ": " + why));
}

// The loader ends quietly on a file it cannot open (the window's dialog
// only offers files that exist); the command line says why.
void SayWhyNotOpened(Console& console, const std::string& file, int error) {
  console.line(ErrorLine(FileProblem(file, error)));
}

// kNotRead means that the file opened but its first bytes could not be read. A file that does not
// open counts as kOther.
enum class Peek { kElf, kOther, kNotRead };

// The first bytes decide: an ELF file is an ELF file whatever its name.
// Anything that is not a regular file is left to the loaders, whose lines
// name what stands there.
Peek PeekAtFile(const std::string& file) {
  const base::OpenedFile opened = base::OpenRegularFile(file);
  if (!opened.ok()) return Peek::kOther;
  std::uint8_t start[4] = {};
  const ssize_t got = ::pread(opened.fd, start, sizeof start, 0);
  ::close(opened.fd);
  if (got < 0) return Peek::kNotRead;
  // A file shorter than four bytes passes on just the bytes it has, so the zeros left in `start`
  // are not taken for content.
  return isp::LooksLikeElf({start, static_cast<std::size_t>(got)}) ? Peek::kElf : Peek::kOther;
}

bool LoadElf(Console& console, const std::string& file, isp::FlashImage& flash,
             isp::EepromImage& eeprom, isp::ElfNotes& notes) {
  const base::OpenedFile opened = base::OpenRegularFile(file);
  if (!opened.ok()) {
    // When the failed open brings no error number, EIO stands in; with 0, FileProblem would print
    // the system's text for "no error".
    SayWhyNotOpened(console, file, opened.error != 0 ? opened.error : EIO);
    return false;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (opened.size > isp::kElfFileLimit) {
    ::close(opened.fd);
    Refuse(console, file,
           "mit " + std::to_string(opened.size) + " Bytes zu groß für ein Programm des ATmega32");
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened.size));
  std::size_t have = 0;
  // read may return less than asked for, so each round goes on at `have`, and a call interrupted
  // by a signal is repeated. It returns 0 early when the file has shrunk since it was opened.
  while (have < bytes.size()) {
    const ssize_t got = ::read(opened.fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(opened.fd);
  // Cuts off the zeros that were not overwritten, so the parser does not see them as file content.
  bytes.resize(have);
  std::string error;
  if (!isp::ReadElfImage(bytes, flash, eeprom, &notes, &error)) {
    Refuse(console, file, error);
    return false;
  }
  return true;
}

bool LoadHex(Console& console, const std::string& file, const isp::HexDestination& to) {
  ConsoleHexLoaderView view(file, console);
  const isp::HexLoadResult loaded = isp::LoadHexFile(to, view);
  if (loaded.kind == isp::HexLoadResult::kNotChosen) {
    // Opened again just to learn errno. O_NONBLOCK keeps a FIFO from stalling the open, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. The error is stored before
    // close can change errno.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const int error = fd < 0 ? errno : EIO;
    if (fd >= 0) ::close(fd);
    SayWhyNotOpened(console, file, error);
  }
  return static_cast<bool>(loaded);
}

std::string Hex3(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%03X", value);
  return text;
}

}  // namespace

bool IsEepromFileName(const std::string& file) {
  if (file.size() < 4) return false;
  std::string end = file.substr(file.size() - 4);
  // Folds A to Z by hand, so the locale plays no part: "MAIN.EEP" counts as well.
  for (char& c : end) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return end == ".eep";
}

// Needs at least one loaded byte, otherwise `first` and `last` stay -1. The count is of loaded
// bytes, not of the span: bytes at 0 and 16 alone give "2 Bytes, EEPROM-Adresse 0x000 bis 0x010".
std::string EepromRangeText(const isp::EepromImage& eeprom) {
  int first = -1;
  int last = -1;
  for (int a = 0; a < isp::kEepromSize; ++a) {
    if (!eeprom.loaded.test(static_cast<std::size_t>(a))) continue;
    if (first < 0) first = a;
    last = a;
  }
  return std::to_string(eeprom.loaded.count()) + " Bytes, EEPROM-Adresse " + Hex3(first) + " bis " +
         Hex3(last);
}

bool LoadFirmwareFile(Console& console, const std::string& file, FileUse use,
                      isp::FlashImage& flash, isp::EepromImage& eeprom) {
  const std::string name = base::ShownName(file);
  const Peek peek = PeekAtFile(file);
  if (peek == Peek::kNotRead) {
    SayWhyNotOpened(console, file, EIO);
    return false;
  }
  const bool elf = peek == Peek::kElf;
  if (use == FileUse::kFlash && !elf && IsEepromFileName(file)) {
    // avr-objcopy's .eep holds the EEPROM from address 0, which a flash
    // load would take for program bytes. By content alone it cannot be told
    // from a small program, so its name decides.
    Refuse(console, file,
           "eine EEPROM-Datei (.eep), kein Flash-Inhalt: torvik eeprom write " + name +
               " schreibt sie ins EEPROM");
    return false;
  }

  isp::ElfNotes notes;
  if (elf) {
    if (!LoadElf(console, file, flash, eeprom, notes)) return false;
  } else {
    // For EEPROM use the flash pointer is null, so the loader has only the EEPROM image to fill.
    isp::HexDestination to{use == FileUse::kFlash ? &flash : nullptr, &eeprom};
    if (!LoadHex(console, file, to)) return false;
    // HEX loading fills no notes, so the flags come from the images and the checks below serve
    // both formats.
    notes.flash = flash.loaded.any();
    notes.eeprom = !eeprom.empty();
  }

  if (use == FileUse::kEeprom) {
    if (eeprom.empty()) {
      Refuse(console, file,
             elf ? "keine EEPROM-Daten (kein Abschnitt .eeprom mit Inhalt)" : "keine Daten");
      return false;
    }
    std::string line = name + ": " + EepromRangeText(eeprom);
    if (notes.flash) line += "; den Flash-Teil der Datei schreibt torvik flash";
    console.line(line);
    return true;
  }

  if (!notes.flash && notes.eeprom) {
    Refuse(console, file,
           "nur EEPROM-Daten, kein Flash-Inhalt: torvik eeprom write " + name +
               " schreibt sie ins EEPROM");
    return false;
  }
  // Left for an ELF file with neither flash nor EEPROM bytes; EEPROM data alone was refused just
  // above.
  if (elf && !notes.flash) {
    Refuse(console, file, "kein Abschnitt mit Inhalt für den Flash (.text)");
    return false;
  }
  char range[64];
  std::snprintf(range, sizeof range, ": %zu Bytes bis Adresse 0x%04X, %d Seiten",
                flash.loaded.count(), flash.highestAddress, isp::PageCount(flash));
  console.line(name + range);
  if (notes.eeprom) console.line(name + ": dazu EEPROM, " + EepromRangeText(eeprom));
  for (const std::string& section : notes.unwritten) {
    console.line(name + ": der Abschnitt " + section +
                 " (Fuses oder Lock-Bits) wird nicht geschrieben; dafür: torvik fuses");
  }
  return true;
}

}  // namespace cli
