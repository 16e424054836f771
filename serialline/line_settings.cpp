/*
 * Cuts the text at its commas into trimmed fields, then converts and checks each field by its own
 * rule. One bad field refuses the whole text, so the caller gets complete settings or none.
 */
#include "serialline/line_settings.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "serialline/baud_rates.h"

namespace serva {
namespace {

std::string_view Trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> NumberOf(std::string_view field) {
  if (field.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops quietly at the first character that is no digit: "9600x" would pass as 9600
  // without the check of `end`. A number too large for 32 bits comes back as an error.
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

std::optional<Parity> ParityOf(std::string_view field) {
  if (field.size() != 1) return std::nullopt;
  // toupper is undefined for negative values, which a plain char above 127 can have.
  switch (std::toupper(static_cast<unsigned char>(field.front()))) {
    case 'N':
      return Parity::kNone;
    case 'E':
      return Parity::kEven;
    case 'O':
      return Parity::kOdd;
    case 'M':
      return Parity::kMark;
    case 'S':
      return Parity::kSpace;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<LineSettings> ParseLineSettings(std::string_view settingsPart) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t comma = settingsPart.find(',');
    // The last field is stored before the loop ends, so "9600,N,8," gives four fields, and
    // NumberOf refuses the empty fourth.
    fields.push_back(Trimmed(settingsPart.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    settingsPart.remove_prefix(comma + 1);
  }
  if (fields.size() != 4) return std::nullopt;

  auto baud = NumberOf(fields[0]);
  auto parity = ParityOf(fields[1]);
  auto dataBits = NumberOf(fields[2]);
  auto stopBits = NumberOf(fields[3]);
  if (!baud || !SpeedCodeOf(*baud)) {
    return std::nullopt;
  }
  if (!parity || !dataBits || *dataBits < 5 || *dataBits > 8) return std::nullopt;
  if (!stopBits || (*stopBits != 1 && *stopBits != 2)) return std::nullopt;

  return LineSettings{*baud, *parity, static_cast<int>(*dataBits), static_cast<int>(*stopBits)};
}

}  // namespace serva
