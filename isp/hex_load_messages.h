// The texts of a failed load, shown in the loader's message box. German,
// like every text of the board tool; UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_kind.h"
#include "isp/hex_record.h"

namespace isp {

// "Zeile 12: Prüfsumme falsch" and the like. `column` is used for a
// character that is no hex digit, `type` for the record-type faults, and
// `address` (the full address) for a byte outside the flash or the EEPROM.
std::string RecordFaultMessage(int lineNumber, HexRecordCheck check, std::uint8_t type,
                               std::uint64_t address);
std::string ReadErrorMessage(int lineNumber);
// A file read for the EEPROM with data from 0 and from 0x810000 both.
std::string MixedMemoriesMessage(int lineNumber);
// The file ended before an end-of-file record; `linesRead` may be 0.
std::string MissingEndMessage(int linesRead);

// "/tmp/x.hex ist eine FIFO, keine HEX-Datei": what stands at the path in
// base's words, for anything but a regular file.
std::string NotAFileMessage(const std::string& path, base::FileKind kind);
std::string TooLargeMessage(const std::string& path, std::uint64_t bytes);

}  // namespace isp
