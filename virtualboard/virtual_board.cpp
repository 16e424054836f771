// The board that joins the parts; see virtual_board.h for the map.
#include "virtualboard/virtual_board.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "virtualboard/atmega32_target.h"
#include "virtualboard/board_driver.h"
#include "virtualboard/board_wiring.h"
#include "virtualboard/ft232r_chip.h"
#include "virtualboard/nvm_store.h"
#include "virtualboard/virtual_clock.h"

namespace vboard {

// Builds the emulated board and holds its shared state. Requests enter through the USB driver,
// which passes them to the chip; the chip works the wiring, and the wiring the target. The target
// reports changes of its non-volatile memory back through persist(), which stores them in the
// folder. The USB driver's callback leads to updateRunState(), which tells a listener when the
// target starts or stops running. The public methods below forward to these parts or hand out
// references into them, so the parts must live as long as the board.
struct VirtualBoard::Impl {
  Impl(std::filesystem::path folder, BoardFaults faults)
      : store(std::move(folder)),
        memory(Loaded(store)),
        target(memory, records, [this](NvmChange what) { persist(what); }),
        wiring(target, faults.silentTarget),
        chip(wiring, clock, records),
        usb(chip, records, !faults.noBoard, faults.unplugAfterTransfers, faults.releasedAfterWrites,
            [this] { updateRunState(); }) {
    target.setSignature(faults.signature);
    target.setStuckLowBit(faults.stuckLowAddress, faults.stuckLowMask);
    chip.setPace(faults.unevenPaceSeed ? PinPace::Uneven(*faults.unevenPaceSeed)
                                       : PinPace::Fixed(faults.pinBytesPerRateUnit));
    // The limit is captured by value because `faults` is gone once the constructor returns, while
    // the rate is asked anew at each call. With a limit of 1000, a rate of 1000 still passes and
    // 1001 drops bits.
    if (faults.dropsBitsAboveRate > 0) {
      target.setDroppingLoads(
          [this, limit = faults.dropsBitsAboveRate] { return chip.rate() > limit; });
    }
    // Power-up: the chip is in its normal mode, RESET released, the target runs.
    running = computeRunning();
  }

  static TargetMemory Loaded(NvmStore& store) {
    TargetMemory memory;
    store.load(memory);
    return memory;
  }

  // Saves `memory` as it stands at the call, so the target must have made its change there before
  // it reports it.
  void persist(NvmChange what) {
    switch (what) {
      case NvmChange::kFlash:
        store.saveFlash(memory);
        break;
      case NvmChange::kEeprom:
        store.saveEeprom(memory);
        break;
      case NvmChange::kFuses:
        store.saveFuses(memory);
        break;
    }
  }

  bool computeRunning() const { return usb.present() && chip.bitMode() == ftdi::kBitModeReset; }

  // Does nothing when the state is the same, so the listener hears changes and no repeats.
  // `running` is set first, so a listener that asks targetRunning() gets the new answer.
  void updateRunState() {
    const bool now = computeRunning();
    if (now == running) return;
    running = now;
    if (runListener) runListener(now);
  }

  // The order of these members matters: they are built from top to bottom, and each part takes
  // ones above it. `memory` is loaded from `store`, `target` needs `memory` and `records`, and
  // `usb` needs `chip`. Destruction runs the other way, so no part outlives what it was given.
  NvmStore store;
  TargetMemory memory;
  BoardRecords records;
  VirtualClock clock;
  Atmega32Target target;
  BoardWiring wiring;
  Ft232rChip chip;
  BoardDriver usb;
  bool running = false;
  std::function<void(bool)> runListener;
};

VirtualBoard::VirtualBoard(std::filesystem::path nvmFolder, BoardFaults faults)
    : impl_(std::make_unique<Impl>(std::move(nvmFolder), faults)) {}

// Defined here because unique_ptr can delete Impl only where its full definition is known.
VirtualBoard::~VirtualBoard() = default;

ftdi::FtdiDriver& VirtualBoard::driver() {
  return impl_->usb;
}

std::uint8_t VirtualBoard::fuseLow() const {
  return impl_->memory.fuseLow;
}
std::uint8_t VirtualBoard::fuseHigh() const {
  return impl_->memory.fuseHigh;
}
std::uint8_t VirtualBoard::lockBits() const {
  return impl_->memory.lock;
}
// A reference to the live array, not a snapshot: reloadMemory() changes what the caller sees
// through it.
const std::array<std::uint8_t, kFlashBytes>& VirtualBoard::flash() const {
  return impl_->memory.flash;
}
const std::array<std::uint8_t, kEepromBytes>& VirtualBoard::eeprom() const {
  return impl_->memory.eeprom;
}
void VirtualBoard::keepEeprom(const std::vector<std::uint8_t>& bytes) {
  auto kept = impl_->memory.eeprom;
  // A short input replaces the front and leaves the rest: 2 bytes change cells 0 and 1 and keep
  // the other 1,022. Working on a copy lets the next line skip the disk write when nothing
  // differs.
  std::copy_n(bytes.begin(), std::min(bytes.size(), kept.size()), kept.begin());
  if (kept == impl_->memory.eeprom) return;
  impl_->memory.eeprom = kept;
  impl_->store.saveEeprom(impl_->memory);
}
std::optional<std::string> VirtualBoard::takeSaveFailure() {
  return impl_->store.takeSaveFailure();
}
void VirtualBoard::reloadMemory() {
  impl_->store.load(impl_->memory);
}
std::uint8_t VirtualBoard::pinState() const {
  return impl_->chip.pins();
}
std::uint8_t VirtualBoard::bitMode() const {
  return impl_->chip.bitMode();
}
bool VirtualBoard::targetInReset() const {
  return impl_->target.inReset();
}
bool VirtualBoard::targetRunning() const {
  return impl_->running;
}

// Setting a listener does not call it, so a caller that needs the present state reads
// targetRunning() as well.
void VirtualBoard::setRunListener(std::function<void(bool running)> listener) {
  impl_->runListener = std::move(listener);
}

const std::vector<ChipCall>& VirtualBoard::calls() const {
  return impl_->records.calls;
}
const std::vector<PinWrite>& VirtualBoard::pinWrites() const {
  return impl_->records.pinWrites;
}
const std::vector<Instruction>& VirtualBoard::instructions() const {
  return impl_->records.instructions;
}
const std::vector<std::string>& VirtualBoard::violations() const {
  return impl_->records.violations;
}
void VirtualBoard::clearRecords() {
  impl_->records.clear();
}
void VirtualBoard::setRecording(bool on) {
  impl_->records.enabled = on;
}

void VirtualBoard::setWallClock(std::function<std::int64_t()> wallNanos) {
  impl_->clock.setWall(std::move(wallNanos));
}

void VirtualBoard::setTimeKeptOutside(std::function<std::int64_t()> now) {
  // `now` must be tested before the next line moves from it, since a moved-from function may or
  // may not be empty. setWallClock() replaces the same time source but leaves this booking switch
  // as it is.
  impl_->clock.setBooking(!now);
  impl_->clock.setWall(std::move(now));
}

std::size_t VirtualBoard::samplesWaiting() const {
  return impl_->chip.samplesWaiting();
}

std::int64_t VirtualBoard::nanosPerWrittenByte(std::size_t ahead) const {
  return impl_->chip.nanosPerWrittenByte(ahead);
}

void VirtualBoard::sampleInAsyncMode(bool on) {
  impl_->chip.sampleInAsyncMode(on);
}

void VirtualBoard::sampleIdlePinsUntil(std::int64_t until) {
  impl_->chip.sampleIdleUntil(until);
}

void VirtualBoard::sampleIdlePins(std::size_t count) {
  impl_->chip.sampleIdle(count);
}

void VirtualBoard::setUartLine(UartLine* line) {
  impl_->chip.setUartLine(line);
}

void VirtualBoard::receiveUart() {
  impl_->chip.receiveUart();
}

const std::filesystem::path& VirtualBoard::nvmFolder() const {
  return impl_->store.folder();
}

void VirtualBoard::setPinPace(int pinBytesPerRateUnit,
                              std::optional<std::uint64_t> unevenPaceSeed) {
  // A seed wins over the fixed pace, as in the constructor. What counts is that one is given, so a
  // seed of 0 also means uneven.
  impl_->chip.setPace(unevenPaceSeed ? PinPace::Uneven(*unevenPaceSeed)
                                     : PinPace::Fixed(pinBytesPerRateUnit));
}

std::filesystem::path DefaultNvmFolder() {
  const char* board = std::getenv("TORVIK_VIRTUAL_BOARD");
  // This folder is used as it is, without the torvik/virtual-board ending added below. An empty
  // value counts as unset.
  if (board != nullptr && *board != '\0') return board;
  std::filesystem::path state;
  // The XDG rules: a relative XDG_STATE_HOME is invalid and ignored.
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // /var/state gives /var/state/torvik/virtual-board, while a relative value such as "state" falls
  // through to the home folder.
  if (xdg != nullptr && *xdg == '/') {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      // With HOME unset or empty, the user database gives the home folder, and the current
      // directory stands in if the user has no entry. The string belongs to getpwuid's own
      // storage, so it is copied into a path before another lookup can overwrite it.
      const passwd* user = ::getpwuid(::getuid());
      home = user != nullptr ? user->pw_dir : ".";
    }
    state = std::filesystem::path(home) / ".local" / "state";
  }
  return state / "torvik" / "virtual-board";
}

}  // namespace vboard
