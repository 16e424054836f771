// eeprom write, verify and read, and the EEPROM part of a file that flash
// and verify take. Each returns the exit status: 0 done, 1 failed.
#pragma once

#include <string>

#include "isp/eeprom_image.h"
#include "isp/upload_pacing.h"
#include "shell/cli/board_commands.h"
#include "shell/cli/command_line.h"

namespace cli {

int EepromCommand(BoardSession& session, EepromAction action, const std::string& file,
                  isp::Pacing pacing);

// The EEPROM bytes of a file already loaded: written (only those that
// differ) and read back, or compared.
int WriteEepromPart(BoardSession& session, const isp::EepromImage& eeprom, isp::Pacing pacing);
int VerifyEepromPart(BoardSession& session, const isp::EepromImage& eeprom, isp::Pacing pacing);

// After `read` saved the flash: one line on how much of the EEPROM is in
// use, which the flash's file does not hold. A look that fails says so in
// its own line and changes no outcome.
void SayEepromUse(BoardSession& session, isp::Pacing pacing);

}  // namespace cli
