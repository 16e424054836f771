#include "isp/elf_image.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "isp/atmega32.h"

namespace isp {
namespace {

// avr-gcc's address spaces in an ELF file: the flash from 0, then the RAM,
// the EEPROM, the fuses, the lock byte and the signature, 64 KB apart.
constexpr std::uint64_t kRamBase = 0x800000;
constexpr std::uint64_t kEepromBase = kEepromFileBase;
constexpr std::uint64_t kFuseBase = 0x820000;
constexpr std::uint64_t kSignatureBase = 0x840000;
constexpr std::uint64_t kUserSignatureBase = 0x850000;
constexpr std::uint64_t kSpaceEnd = 0x860000;

// The core family in the header's flags (EF_AVR_ARCH_MASK); the ATmega32 is
// an avr5. 0 is a file that does not say.
constexpr unsigned kArchMask = 0x7F;
constexpr unsigned kArchAvr5 = 5;

// avr-libc's device note: owner "AVR", type 1, then flash start and size,
// RAM start and size, EEPROM start and size, the length in bytes of a table
// (this word and the string offsets after it), and the strings; the first
// offset names the device.
constexpr char kNoteOwner[] = "AVR";
constexpr unsigned kNoteDeviceInfo = 1;

struct ElfCloser {
  void operator()(Elf* elf) const { elf_end(elf); }
};

std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// A loadable section with bytes, where the program loads it.
struct Loadable {
  std::string name;
  std::uint64_t lma;
  const std::uint8_t* bytes;
  std::size_t size;
};

bool Refuse(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// The load address: the segment that holds the section's bytes in the file
// gives it (.data runs in the RAM but is stored in the flash after .text);
// a section in no segment loads where it runs.
std::uint64_t LoadAddress(const std::vector<GElf_Phdr>& segments, const GElf_Shdr& section) {
  for (const GElf_Phdr& segment : segments) {
    if (segment.p_type != PT_LOAD) continue;
    if (section.sh_offset >= segment.p_offset &&
        section.sh_offset + section.sh_size <= segment.p_offset + segment.p_filesz) {
      return segment.p_paddr + (section.sh_offset - segment.p_offset);
    }
  }
  return section.sh_addr;
}

std::uint32_t Word(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The device note's device name and sizes, when the file carries one.
bool CheckDeviceNote(Elf_Data* data, std::string* error) {
  std::size_t offset = 0;
  GElf_Nhdr header;
  std::size_t nameAt = 0;
  std::size_t descAt = 0;
  while ((offset = gelf_getnote(data, offset, &header, &nameAt, &descAt)) > 0) {
    const auto* base = static_cast<const std::uint8_t*>(data->d_buf);
    if (header.n_type != kNoteDeviceInfo || header.n_namesz != sizeof kNoteOwner ||
        std::memcmp(base + nameAt, kNoteOwner, sizeof kNoteOwner) != 0 || header.n_descsz < 28) {
      continue;
    }
    const std::uint8_t* desc = base + descAt;
    const std::uint32_t flashSize = Word(desc + 4);
    const std::uint32_t eepromSize = Word(desc + 20);
    const std::uint32_t tableBytes = Word(desc + 24);
    std::string device;
    // The table's length counts its own word: the strings follow it.
    if (tableBytes >= 8 && 24u + tableBytes <= header.n_descsz) {
      const std::uint32_t at = Word(desc + 28);
      const std::size_t strings = 24u + tableBytes;
      for (std::size_t k = strings + at; k < header.n_descsz && desc[k] != 0 && device.size() < 32;
           ++k) {
        const char c = static_cast<char>(desc[k]);
        device += (c >= 0x20 && c < 0x7F) ? c : '?';
      }
    }
    if (!device.empty() && device != "atmega32" && device != "atmega32a") {
      return Refuse(error, "für den " + device + " gebaut (avr-gcc -mmcu=" + device +
                               "), nicht für den ATmega32 (-mmcu=atmega32)");
    }
    if (flashSize != kFlashSize || eepromSize != kEepromSize) {
      return Refuse(error, "für einen Chip mit " + std::to_string(flashSize) + " Bytes Flash und " +
                               std::to_string(eepromSize) +
                               " Bytes EEPROM gebaut; der ATmega32 hat 32768 und 1024");
    }
  }
  return true;
}

bool CheckHeader(Elf* elf, std::size_t fileSize, std::string* error) {
  if (elf_kind(elf) != ELF_K_ELF) return Refuse(error, "keine ELF-Datei");
  std::size_t identSize = 0;
  const char* ident = elf_getident(elf, &identSize);
  if (ident == nullptr || identSize < EI_NIDENT || ident[EI_CLASS] != ELFCLASS32 ||
      ident[EI_DATA] != ELFDATA2LSB) {
    return Refuse(error, "keine 32-Bit-ELF-Datei in Little-Endian, wie avr-gcc sie schreibt");
  }
  GElf_Ehdr header;
  if (gelf_getehdr(elf, &header) == nullptr) return Refuse(error, "ELF-Kopf unlesbar");
  // libelf takes a file that ends before its section headers for one
  // without sections: such a file would load nothing.
  if (header.e_shoff == 0 || header.e_shnum == 0 ||
      header.e_shoff + std::uint64_t{header.e_shnum} * header.e_shentsize > fileSize) {
    return Refuse(error, "die Datei endet vor ihren Abschnittsköpfen (abgeschnitten?)");
  }
  if (header.e_machine != EM_AVR) {
    return Refuse(error, "ein Programm für eine andere Maschine (ELF e_machine " +
                             std::to_string(header.e_machine) + "), nicht für AVR");
  }
  if (header.e_type != ET_EXEC) {
    return Refuse(error, "kein gelinktes Programm (eine Objektdatei? avr-gcc ohne -c aufrufen)");
  }
  const unsigned arch = header.e_flags & kArchMask;
  if (arch != 0 && arch != kArchAvr5) {
    return Refuse(error, "für die AVR-Familie avr" + std::to_string(arch) +
                             " gebaut; der ATmega32 ist ein avr5 (avr-gcc -mmcu=atmega32)");
  }
  return true;
}

bool ReadSections(Elf* elf, std::size_t fileSize, std::vector<Loadable>& loadables,
                  std::string* error) {
  std::size_t segmentCount = 0;
  if (elf_getphdrnum(elf, &segmentCount) != 0) return Refuse(error, "Programmköpfe unlesbar");
  std::vector<GElf_Phdr> segments;
  for (std::size_t k = 0; k < segmentCount; ++k) {
    GElf_Phdr segment;
    if (gelf_getphdr(elf, static_cast<int>(k), &segment) == nullptr) {
      return Refuse(error, "Programmkopf " + std::to_string(k) + " unlesbar");
    }
    segments.push_back(segment);
  }
  std::size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) return Refuse(error, "Abschnittsnamen unlesbar");
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn != nullptr; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr section;
    if (gelf_getshdr(scn, &section) == nullptr) return Refuse(error, "Abschnittskopf unlesbar");
    const char* rawName = elf_strptr(elf, names, section.sh_name);
    const std::string name = rawName != nullptr ? rawName : "?";
    if (section.sh_type == SHT_NOTE) {
      Elf_Data* note = elf_getdata(scn, nullptr);
      if (note != nullptr && note->d_buf != nullptr && !CheckDeviceNote(note, error)) return false;
      continue;
    }
    // Only what the program loads: not the debugging and symbol sections,
    // not .bss and .noinit, which have no bytes in the file.
    if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_type == SHT_NOBITS ||
        section.sh_size == 0) {
      continue;
    }
    Elf_Data* data = elf_getdata(scn, nullptr);
    if (section.sh_offset + section.sh_size > fileSize || data == nullptr ||
        data->d_buf == nullptr || data->d_size != section.sh_size) {
      return Refuse(error, "Abschnitt " + name + ": Inhalt unlesbar (Datei abgeschnitten?)");
    }
    loadables.push_back({name, LoadAddress(segments, section),
                         static_cast<const std::uint8_t*>(data->d_buf), data->d_size});
  }
  return true;
}

std::string Range(const Loadable& section) {
  return section.name + " (" + Hex(section.lma, 4) + " bis " +
         Hex(section.lma + section.size - 1, 4) + ")";
}

}  // namespace

bool LooksLikeElf(std::span<const std::uint8_t> start) {
  return start.size() >= 4 && start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' &&
         start[3] == 'F';
}

bool ReadElfImage(std::span<const std::uint8_t> file, FlashImage& flash, EepromImage& eeprom,
                  ElfNotes* notes, std::string* error) {
  flash.clear();
  eeprom.clear();
  ElfNotes found;
  static const bool versionKnown = elf_version(EV_CURRENT) != EV_NONE;
  if (!versionKnown) return Refuse(error, "libelf kennt diese ELF-Version nicht");
  // libelf reads from a buffer of its own, which it may touch while it converts.
  std::vector<char> copy(file.begin(), file.end());
  const std::unique_ptr<Elf, ElfCloser> elf(elf_memory(copy.data(), copy.size()));
  if (!elf) return Refuse(error, "keine ELF-Datei");
  if (!CheckHeader(elf.get(), copy.size(), error)) return false;
  std::vector<Loadable> loadables;
  if (!ReadSections(elf.get(), copy.size(), loadables, error)) return false;

  std::bitset<kFlashSize> flashTaken;
  for (const Loadable& section : loadables) {
    const std::uint64_t end = section.lma + section.size;
    if (section.lma < kRamBase) {
      if (end > kFlashSize) {
        return Refuse(
            error, "Abschnitt " + Range(section) + " passt nicht in den Flash (0x0000 bis 0x7FFF)");
      }
      for (std::uint64_t a = section.lma; a < end; ++a) {
        if (flashTaken.test(a)) {
          return Refuse(error, "Abschnitt " + section.name + " überdeckt bei " + Hex(a, 4) +
                                   " einen anderen");
        }
        flashTaken.set(a);
        flash.bytes[a] = section.bytes[a - section.lma];
        flash.loaded.set(a);
        flash.highestAddress =
            static_cast<std::uint16_t>(std::max<std::uint64_t>(flash.highestAddress, a));
      }
      found.flash = true;
    } else if (section.lma < kEepromBase) {
      return Refuse(error, "Abschnitt " + section.name + " liegt im RAM (" + Hex(section.lma, 6) +
                               ") und hat keine Ladeadresse im Flash");
    } else if (section.lma < kFuseBase) {
      if (end > kEepromBase + kEepromSize) {
        return Refuse(error, "Abschnitt " + Range(section) +
                                 " passt nicht ins EEPROM (0x810000 bis 0x8103FF)");
      }
      for (std::uint64_t a = section.lma - kEepromBase; a < end - kEepromBase; ++a) {
        if (eeprom.loaded.test(a)) {
          return Refuse(error, "Abschnitt " + section.name + " überdeckt bei " +
                                   Hex(a + kEepromBase, 6) + " einen anderen");
        }
        eeprom.bytes[a] = section.bytes[a + kEepromBase - section.lma];
        eeprom.loaded.set(a);
      }
      found.eeprom = true;
    } else if (section.lma < kSignatureBase) {
      found.unwritten.push_back(section.name);  // .fuse, .lock (0x830000)
    } else if (section.lma < kUserSignatureBase) {
      // avr-libc stores the signature last byte first.
      const Signature want = kAtmega32Signature;
      if (section.lma != kSignatureBase || section.size != 3 || section.bytes[0] != want[2] ||
          section.bytes[1] != want[1] || section.bytes[2] != want[0]) {
        char text[16] = "?";
        if (section.size >= 3) {
          std::snprintf(text, sizeof text, "%02X %02X %02X", section.bytes[2], section.bytes[1],
                        section.bytes[0]);
        }
        return Refuse(error, std::string("für einen Chip mit der Signatur ") + text +
                                 " gebaut, nicht für den ATmega32 (1E 95 02)");
      }
    } else if (section.lma >= kSpaceEnd) {
      return Refuse(error, "Abschnitt " + section.name + " liegt bei " + Hex(section.lma, 6) +
                               ", außerhalb von Flash und EEPROM");
    }
    // .user_signatures (0x850000): rows of the newer chips' flash, not the
    // ATmega32's; nothing to write.
  }
  if (notes != nullptr) *notes = found;
  return true;
}

}  // namespace isp
