/*
 * Turns a double into display text by choosing the sign, then setting NaN and infinity apart, then
 * sending whole numbers and fractions to separate digit writers. Both writers return bare digits
 * for a magnitude, so they rely on NumberText having removed the sign.
 */
#include "iopanel/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace iopanel {
namespace {

// std::to_chars never consults the locale, so a German desktop still gets "5.1".
std::string WholeDigits(double magnitude) {
  // The largest double has 309 digits before the point, so 400 characters hold any finite value.
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 0);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string FractionDigits(double magnitude) {
  // Round to 15 significant digits first, then lay the digits out by the
  // decimal exponent, so that no exponent ever shows.
  char buffer[64];
  // One digit before the point and 14 after make 15: 0.1 * 3 becomes 3.00000000000000e-01 and ends
  // as ".3".
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14);
  if (error != std::errc()) return "0";
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t exponentAt = text.find('e');
  std::string digits;
  for (char c : text.substr(0, exponentAt)) {
    if (c != '.') digits.push_back(c);
  }
  const int exponent = std::atoi(std::string(text.substr(exponentAt + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string whole;
  std::string fraction;
  if (exponent >= 0) {
    const auto wholeCount = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= wholeCount) {
      whole = digits + std::string(wholeCount - digits.size(), '0');
    } else {
      whole = digits.substr(0, wholeCount);
      fraction = digits.substr(wholeCount);
    }
  } else {
    // For 0.02 the digits are "2" and the exponent -2, so one zero goes in front: "02".
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  // Rounding can leave no fraction: 2.9999999999999996 gives "3", without a point.
  if (fraction.empty()) return whole;
  return whole + "." + fraction;
}

}  // namespace

// Negative zero is not below 0, so it gets the blank: " 0".
std::string NumberText(double x) {
  const std::string sign = x < 0 ? "-" : " ";
  const double magnitude = std::fabs(x);
  if (std::isnan(magnitude)) return " NaN";
  if (std::isinf(magnitude)) return sign + "Inf";
  if (magnitude == std::floor(magnitude)) return sign + WholeDigits(magnitude);
  return sign + FractionDigits(magnitude);
}

}  // namespace iopanel
