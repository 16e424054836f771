#include "iopanel/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <ostream>
#include <string>

#include "iopanel/shape_width.h"

using namespace iopanel;

namespace {

struct Case {
  double value;
  const char* text;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.value << " as '" << c.text << "'";
}

class NumberTextTable : public testing::TestWithParam<Case> {};

TEST_P(NumberTextTable, FormatsAsThePanelShowsIt) {
  EXPECT_EQ(NumberText(GetParam().value), GetParam().text);
}

// The values as the panel computes them: products in double, bar widths as float.
INSTANTIATE_TEST_SUITE_P(
    PanelValues, NumberTextTable,
    testing::Values(Case{0, " 0"}, Case{129, " 129"}, Case{1023 * 0.005, " 5.115"},
                    Case{255 * 0.02, " 5.1"}, Case{1 * 0.005, " .005"}, Case{1 * 0.02, " .02"},
                    Case{-1, "-1"}, Case{ShapeWidth(0), " 50"}, Case{ShapeWidth(1), " 53.75"},
                    Case{ShapeWidth(1023), " 3886.25"}, Case{-0.5, "-.5"},
                    Case{1.0 / 3.0, " .333333333333333"}, Case{2.0 / 3.0, " .666666666666667"},
                    Case{0.99999999999999994, " 1"}, Case{123456.789, " 123456.789"},
                    Case{0.0001, " .0001"}, Case{-0.0, " 0"}, Case{1e20, " 100000000000000000000"}),
    // The text it shows, "Point" for its decimal point, "Minus" for a negative value (-0 too).
    [](const testing::TestParamInfo<Case>& info) {
      std::string name = std::signbit(info.param.value) ? "Minus" : "";
      for (const char* c = info.param.text; *c; ++c) {
        if (*c >= '0' && *c <= '9') name += *c;
        if (*c == '.') name += "Point";
      }
      return name;
    });

// A decimal comma in the program's C++ locale, which streams would follow; it
// needs no installed locale, so this runs on every machine.
TEST(NumberText, KeepsThePointUnderACommaStreamLocale) {
  struct CommaPoint final : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const std::string volts = NumberText(255 * 0.02);
  const std::string small = NumberText(0.005);
  std::locale::global(previous);
  EXPECT_EQ(volts, " 5.1");
  EXPECT_EQ(small, " .005");
}

TEST(NumberText, KeepsThePointUnderACommaLocale) {
  // The test run builds this locale into LOCPATH.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "LOCPATH holds no de_DE.UTF-8";
  const std::string text = NumberText(255 * 0.02);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, " 5.1");
}

TEST(ShapeWidth, FollowsTheBarFormulaAsAFloat) {
  EXPECT_EQ(ShapeWidth(0), 50.0f);
  EXPECT_EQ(ShapeWidth(1), 53.75f);
  EXPECT_EQ(ShapeWidth(1023), 3886.25f);
  EXPECT_EQ(ShapeWidth(65535), 245806.25f);  // wider than its box, which clips it
}

}  // namespace
