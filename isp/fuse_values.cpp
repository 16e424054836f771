/*
 * Collects the reasons against a fuse pair in the order SPIEN, clock source, start-up time.
 * ClockProblem words the trouble with the selected source, or returns an empty string, and
 * FuseValueRefusals gives each reason its kind. The checks do not exclude one another, so one pair
 * can yield several reasons.
 */
#include "isp/fuse_values.h"

#include "isp/atmega32.h"
#include "isp/fuse_meaning.h"

namespace isp {
namespace {

// Highest bit first, with leading zeros kept: Bits(4, 4) is "0100".
std::string Bits(int value, int count) {
  std::string text;
  for (int bit = count - 1; bit >= 0; --bit) text += ((value >> bit) & 1) != 0 ? '1' : '0';
  return text;
}

constexpr char kBoardClocks[] =
    "das Board hat nur einen 8-MHz-Quarz und den internen RC-Oszillator";
constexpr char kDeaf[] =
    "ohne Takt hört der Chip nicht mehr auf die Programmierung, bis jemand einen Takt anlegt";

// The clock source's problem on this board, empty when it runs.
std::string ClockProblem(std::uint8_t low, std::uint8_t high) {
  const ClockSelect select = ClockSelectOf(low, high);
  // The parenthesis stays open here because the crystal case still adds the CKOPT state before
  // closing it; the other cases close it at once.
  const std::string chosen =
      "Takt: " + ClockMeaning(low, high) + " (CKSEL " + Bits(low & kCkselMask, 4);
  switch (select.source) {
    case ClockSource::kInternalRc:
      return {};
    case ClockSource::kExternalClock:
    case ClockSource::kExternalRc:
      return chosen + "): " + kBoardClocks + "; " + kDeaf;
    case ClockSource::kLowFrequencyCrystal:
      return chosen + "): dieser Oszillator bringt den 8-MHz-Quarz des Boards nicht zum " +
             "Schwingen; " + kDeaf;
    case ClockSource::kCrystal:
      break;
  }
  // Both ends of the range count as inside: 3 to 8 MHz accepts the 8 MHz crystal, 0.9 to 3 MHz
  // does not.
  if (kBoardCrystalHz >= select.lowHz && kBoardCrystalHz <= select.highHz) return {};
  return chosen + ", CKOPT unprogrammiert): der Quarz des Boards hat 8 MHz, außerhalb des " +
         "Bereichs, den das Datenblatt dieser Einstellung gibt (für 8 MHz CKSEL 111x oder CKOPT " +
         "programmiert); der Oszillator schwingt womöglich nicht an, und " + kDeaf;
}

}  // namespace

std::vector<FuseRefusal> FuseValueRefusals(std::uint8_t low, std::uint8_t high) {
  std::vector<FuseRefusal> refusals;
  if (!BitProgrammed(high, kSpienBit)) {
    refusals.push_back(
        {FuseRefusalKind::kNeverReadsBack,
         "SPIEN unprogrammiert (Bit 5 der High-Fuse ist 1): die serielle Programmierung kann "
         "SPIEN nicht ändern, der Chip behält es programmiert, und die Fuses lesen sich nie als "
         "dieser Wert"});
  }
  std::string clock = ClockProblem(low, high);
  if (!clock.empty()) refusals.push_back({FuseRefusalKind::kDeafToTheBoard, std::move(clock)});
  if (StartUpOf(low).reserved) {
    refusals.push_back({FuseRefusalKind::kDeafToTheBoard,
                        "Anlauf: SUT1..0 = 11 ist für diese Taktquelle (" +
                            ClockMeaning(low, high) +
                            ") reserviert; wie der Chip damit anläuft, sagt das Datenblatt nicht"});
  }
  return refusals;
}

}  // namespace isp
