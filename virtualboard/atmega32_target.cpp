// The ATmega32 serial programming state machine; see atmega32_target.h.
#include "virtualboard/atmega32_target.h"

#include <cstdio>
#include <utility>

#include "virtualboard/clock_fuses.h"

namespace vboard {
namespace {

std::string Hex(const std::array<std::uint8_t, 4>& b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", b[0], b[1], b[2], b[3]);
  return text;
}

std::string HexByte(std::uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

std::string Millis(Nanos ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(ns) / 1e6);
  return text;
}

// What a target out of step still carries out: Programming Enable and the
// reads, which change nothing; anything else of a shifted frame could erase
// or write where the host never meant to.
bool Harmless(const std::array<std::uint8_t, 4>& frame) {
  switch (frame[0]) {
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38:
    case 0x50:
    case 0x58:
    case 0xA0:
      return true;
    case 0xAC:
      return frame[1] == 0x53;
    default:
      return false;
  }
}

// Read and Write EEPROM Memory: two address bits in the second byte, eight
// in the third.
int EepromAddress(const std::array<std::uint8_t, 4>& frame) {
  return ((frame[1] & 0x03) << 8) | frame[2];
}

// High fuse bit 3: EESAVE, programmed (0) keeps the EEPROM through Chip Erase.
constexpr std::uint8_t kEesave = 0x08;
// The lock byte's two top bits do not exist and read 1.
constexpr std::uint8_t kLockUnused = 0xC0;

// SPIEN (kFuseHighSpien) cannot be changed through the serial interface
// (which it enables), so a fuse write keeps the chip's own value of it.
constexpr std::uint8_t kSpien = kFuseHighSpien;

}  // namespace

Atmega32Target::Atmega32Target(TargetMemory& memory, BoardRecords& records,
                               std::function<void(NvmChange)> changed)
    : memory_(memory),
      records_(records),
      changed_(std::move(changed)),
      clockHz_(TargetClockHz(memory.fuseLow)) {
  pageBuffer_.fill(0xFF);
}

bool Atmega32Target::drivesMiso() const {
  return !reset_ && clockHz_ != 0 && armed_;
}

void Atmega32Target::lines(bool reset, bool sck, bool mosi, Nanos at) {
  const bool sckChanged = sck != sck_;
  mosi_ = mosi;
  if (reset != reset_) {
    // An SCK change in the same pin byte as a RESET edge is no clock edge
    // for the interface: it is not listening yet, or no longer.
    reset_ = reset;
    sck_ = sck;
    if (!reset) {
      resetFell(at);
    } else {
      armed_ = listening_ = programming_ = false;
    }
    return;
  }
  sck_ = sck;
  if (reset_ || !sckChanged) return;  // running: SCK and MOSI are the program's pins
  if (!edgeSeen(at, sck)) return;
  if (sck) {
    sckRose(at);
  } else {
    sckFell();
  }
}

bool Atmega32Target::edgeSeen(Nanos at, bool level) {
  const Nanos phase = at - lastSckChange_;
  lastSckChange_ = at;
  if (clockHz_ == 0) return false;  // no clock: the interface does not even sample
  const Nanos twoCycles = 2'000'000'000LL / clockHz_;
  if (phase <= twoCycles) {
    violation(std::string("SCK ") + (level ? "low" : "high") + " for " + std::to_string(phase) +
              " ns; at " + std::to_string(clockHz_ / 1000) +
              " kHz the target needs more than 2 clock cycles (" + std::to_string(twoCycles) +
              " ns) and missed the edge");
    if (armed_) outOfStep_ = true;
    return false;
  }
  // After a missed edge the line may come back to the level the target
  // still sees: for the target nothing changed.
  if (level == seenSck_) return false;
  seenSck_ = level;
  return true;
}

void Atmega32Target::resetFell(Nanos at) {
  clockHz_ = TargetClockHz(memory_.fuseLow);
  // Only a RESET that falls while SCK is low starts the interface in step;
  // otherwise the host has to give a positive pulse on RESET with SCK low.
  // With SPIEN unprogrammed there is no serial interface at all: the chip
  // ignores Programming Enable and never drives MISO.
  armed_ = !sck_ && (memory_.fuseHigh & kSpien) == 0;
  listening_ = programming_ = false;
  resetFellAt_ = at;
  lastSckChange_ = at;
  seenSck_ = sck_;
  outOfStep_ = false;
  inByte_ = 0;
  inBits_ = 0;
  outReg_ = 0;
  reload_ = false;
  frameBytes_ = 0;
}

void Atmega32Target::sckRose(Nanos at) {
  if (!armed_) return;
  if (!listening_) {
    if (at - resetFellAt_ < kResetToEnable) {
      violation("Programming Enable began " + Millis(at - resetFellAt_) +
                " after RESET fell; the target needs 20 ms with RESET and SCK low, and stays "
                "out of step until the next reset pulse");
      armed_ = false;
      return;
    }
    listening_ = true;
  }
  if (inBits_ == 0 && frameBytes_ == 0) frameStart_ = at;
  inByte_ = static_cast<std::uint8_t>((inByte_ << 1) | (mosi_ ? 1 : 0));
  if (++inBits_ < 8) return;

  inBits_ = 0;
  frame_[frameBytes_++] = inByte_;
  // What goes out next: the byte just received, except that a read
  // instruction answers with its data during its fourth byte. Before
  // programming is enabled the chip answers only a frame that starts as
  // Programming Enable does, so a host out of step by a bit reads no 0x53.
  if (!programming_ && !(frame_[0] == 0xAC && (frameBytes_ == 1 || frame_[1] == 0x53))) {
    nextOut_ = 0x00;
  } else {
    nextOut_ = frameBytes_ == 3 ? replyAfterThirdByte() : inByte_;
  }
  reload_ = true;
  if (frameBytes_ == 4) {
    execute(at);
    frameBytes_ = 0;
  }
}

void Atmega32Target::sckFell() {
  if (!armed_ || !listening_) return;
  if (reload_) {
    outReg_ = nextOut_;
    reload_ = false;
  } else {
    outReg_ = static_cast<std::uint8_t>(outReg_ << 1);
  }
}

std::uint8_t Atmega32Target::replyAfterThirdByte() const {
  if (!programming_ || frameStart_ < busyUntil_) return frame_[2];
  switch (frame_[0]) {
    case 0x20:
    case 0x28: {
      if (readingLocked()) return 0xFF;
      const int word = ((frame_[1] & 0x3F) << 8) | frame_[2];
      return memory_.flash[2 * word + (frame_[0] == 0x28 ? 1 : 0)];
    }
    case 0xA0:
      return readingLocked() ? 0xFF : memory_.eeprom[EepromAddress(frame_)];
    case 0x30:
      return (frame_[2] & 0x03) < 3 ? signature_[frame_[2] & 0x03] : 0xFF;
    case 0x38:
      return kCalibration[frame_[2] & 0x03];
    case 0x50:
      return frame_[1] == 0x00 ? memory_.fuseLow : 0xFF;  // 50 08: no extended fuse here
    case 0x58:
      return frame_[1] == 0x08 ? memory_.fuseHigh
                               : static_cast<std::uint8_t>(memory_.lock | kLockUnused);
    default:
      return frame_[2];
  }
}

void Atmega32Target::busyFor(Nanos at, Nanos duration, const char* what) {
  busyUntil_ = at + duration;
  busyWith_ = what;
}

void Atmega32Target::chipErase(Nanos at) {
  memory_.flash.fill(0xFF);
  busyFor(at, kBusyChipErase, "Chip Erase (9 ms)");
  notify(NvmChange::kFlash);
  if ((memory_.fuseHigh & kEesave) != 0) {
    memory_.eeprom.fill(0xFF);
    notify(NvmChange::kEeprom);
  }
  if (memory_.lock != kFactoryLock) {
    memory_.lock = kFactoryLock;
    notify(NvmChange::kFuses);
  }
}

bool Atmega32Target::lockRefuses(const char* what) {
  if (!programmingLocked()) return false;
  violation(std::string(what) + " refused: the lock bits (0x" + HexByte(memory_.lock) + ", mode " +
            (readingLocked() ? "3" : "2") +
            ") allow no further programming until Chip Erase clears them");
  return true;
}

void Atmega32Target::execute(Nanos at) {
  Instruction done{frame_, false};
  const auto record = [&] {
    if (records_.enabled) records_.instructions.push_back(done);
  };

  if (!programming_) {
    if (frame_[0] == 0xAC && frame_[1] == 0x53) {
      programming_ = true;
    } else {
      violation("instruction " + Hex(frame_) +
                " before Programming Enable ignored (host out of step with the target?)");
    }
    record();
    return;
  }

  if (frameStart_ < busyUntil_) {
    done.ignoredBusy = true;
    violation("instruction " + Hex(frame_) + " began " + Millis(busyUntil_ - frameStart_) +
              " before the target had finished " + busyWith_ + "; the target ignored it");
    record();
    return;
  }

  if (outOfStep_ && !Harmless(frame_)) {
    violation("instruction " + Hex(frame_) +
              " framed after a missed SCK edge: out of step with the host, the target wrote "
              "nothing");
    record();
    return;
  }

  const std::uint8_t op = frame_[0];
  if (op == 0xAC && (frame_[1] & 0xE0) == 0xE0) {
    // Write Lock bits: 111x xxxx in the second byte. They can only be
    // programmed; an unprogrammed bit in the data leaves a programmed one.
    memory_.lock = static_cast<std::uint8_t>(memory_.lock & (frame_[3] | kLockUnused));
    busyFor(at, kBusyFuseWrite, "Write Lock bits (4.5 ms)");
    notify(NvmChange::kFuses);
  } else if (op == 0xAC) {
    switch (frame_[1]) {
      case 0x53:  // Programming Enable again: already enabled
        break;
      case 0x80:
        chipErase(at);
        break;
      case 0xA0:
        if (lockRefuses("Write Fuse bits")) break;
        memory_.fuseLow = frame_[3];
        busyFor(at, kBusyFuseWrite, "Write Fuse bits (4.5 ms)");
        notify(NvmChange::kFuses);
        break;
      case 0xA8:
        if (lockRefuses("Write Fuse High bits")) break;
        memory_.fuseHigh =
            static_cast<std::uint8_t>((frame_[3] & ~kSpien) | (memory_.fuseHigh & kSpien));
        busyFor(at, kBusyFuseWrite, "Write Fuse High bits (4.5 ms)");
        notify(NvmChange::kFuses);
        break;
      default:
        violation("unknown instruction " + Hex(frame_) + " ignored");
        break;
    }
  } else if (op == 0x40) {
    // The low byte only waits in a latch; the word enters the page buffer
    // when its high byte is loaded. A host that loads the high byte first
    // puts a stale low byte into the page, as on the chip.
    pendingLow_ = frame_[3];
  } else if (op == 0x48) {
    const int word = frame_[2] & 0x3F;
    pageBuffer_[2 * word] = pendingLow_;
    pageBuffer_[2 * word + 1] = frame_[3];
    if (droppingLoads_ && droppingLoads_()) pageBuffer_[2 * word + 1] &= 0xFE;
    pendingLow_ = 0xFF;
  } else if (op == 0x4C) {
    if (lockRefuses("Write Program Memory Page")) {
      pageBuffer_.fill(0xFF);
      record();
      return;
    }
    const int page = ((((frame_[1] & 0x3F) << 8) | frame_[2]) >> 6) & 0xFF;
    // Programming can only clear bits; the erase set them.
    for (int i = 0; i < kPageBytes; ++i) memory_.flash[page * kPageBytes + i] &= pageBuffer_[i];
    if (stuckAddress_ >= 0 && stuckAddress_ / kPageBytes == page) {
      memory_.flash[stuckAddress_] &= static_cast<std::uint8_t>(~stuckMask_);
    }
    pageBuffer_.fill(0xFF);
    busyFor(at, kBusyPageWrite, "Write Program Memory Page (4.5 ms)");
    notify(NvmChange::kFlash);
  } else if (op == 0xC0) {
    if (!lockRefuses("Write EEPROM Memory")) {
      std::uint8_t value = frame_[3];
      if (droppingLoads_ && droppingLoads_()) value &= 0xFE;
      memory_.eeprom[EepromAddress(frame_)] = value;
      busyFor(at, kBusyEepromWrite, "Write EEPROM Memory (9 ms)");
      notify(NvmChange::kEeprom);
    }
  } else if (Harmless(frame_)) {
    // Reads: the answer already went out during the fourth byte.
  } else {
    violation("unknown instruction " + Hex(frame_) + " ignored");
  }
  record();
}

}  // namespace vboard
