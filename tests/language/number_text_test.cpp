// Numbers written as expression text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "language/number.h"

namespace {

using rfsym::valueToText;

struct NumberCase {
  double value;
  const char* text;
};

// General format at 15 significant digits: fixed or exponent notation by the
// decimal exponent, trailing zeros of the fraction dropped.
TEST(ValueToText, WritesFifteenSignificantDigits) {
  const NumberCase cases[] = {
      {3.0, "3"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {100.0, "100"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346e+15"},
      {1e15, "1e+15"},
      {1e20, "1e+20"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-1.5e-300, "-1.5e-300"},
      {DBL_MAX, "1.79769313486232e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
      {299792458.0, "299792458"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(valueToText(c.value), c.text);
  }
}

// Zero of either sign is written "0", never "-0".
TEST(ValueToText, ZeroHasNoSign) {
  EXPECT_EQ(valueToText(0.0), "0");
  EXPECT_EQ(valueToText(-0.0), "0");
  EXPECT_EQ(valueToText(-1e-320 * 1e-10), "0");  // underflows to negative zero
}

// The text reads back as the value rounded to 15 significant digits.
TEST(ValueToText, ReadsBackAsTheRoundedValue) {
  const double values[] = {1.0 / 7.0, -123.456, 6.02214076e23, 8.854187817e-12,
                           0.30000000000000004, 9.999999999999999};
  for (double v : values) {
    std::string text = valueToText(v);
    SCOPED_TRACE(text);
    double back = 0;
    const char* end = rfsym::parseLeadingNumber(
        text.data(), text.data() + text.size(), true, back);
    EXPECT_EQ(end, text.data() + text.size());
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    EXPECT_EQ(valueToText(back), text);
  }
}

// No number text stands for an infinity or NaN; each gets a text that
// cannot read back as a finite number.
TEST(ValueToText, NonFiniteValuesAreNotNumbers) {
  const NumberCase cases[] = {
      {std::numeric_limits<double>::infinity(), "1/0"},
      {-std::numeric_limits<double>::infinity(), "-1/0"},
      {std::numeric_limits<double>::quiet_NaN(), "0/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(valueToText(c.value), c.text);
  }
}

}  // namespace
