// The text services over a set whose symbols are defined through the exports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "rfsym.h"
#include "support/engine_fixture.h"
#include "support/interfaces.h"

namespace {

// a = 100, ab = 10, aa = 5, then q = a*2, r = q+1 and s = SIN(a)+r.
class WithSymbolsTest : public rfsym::testing::InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    ASSERT_EQ(newSymbols(&set_), RFSYM_OK);
    const char* definitions[][2] = {{"a", "100"},   {"ab", "10"}, {"aa", "5"},
                                    {"q", "a*2"},   {"r", "q+1"}, {"s", "SIN(a)+r ; a"}};
    for (const auto& d : definitions) ASSERT_EQ(addSymbol(set_, d[0], d[1]), RFSYM_OK);
  }

  int set_ = -1;
};

struct BoundCase {
  const char* expression;
  double value;
  double result;
};

// A parameter hides the symbol of its name; longer names and the text
// inside a wrapper still reach the symbols.
TEST_P(WithSymbolsTest, ParametersHideSymbols) {
  const BoundCase cases[] = {
      {"a+1", 1, 2},
      {"a*ab+SIN(a)", 2, 20 + std::sin(2.0)},
      {"aa+a", 1, 6},
      {"symbol(a,3)*a", 2, 200},
      {"symbol(ab)+a", 2, 12},
      {"q", 1, 200},                     // q keeps the value it was given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    double result = 42;
    ASSERT_EQ(evaluateExpression(set_, c.expression, "a", c.value, &result), RFSYM_OK);
    EXPECT_DOUBLE_EQ(result, c.result);
  }
  double result = 42;
  ASSERT_EQ(getSymbolValue(set_, "a", &result), RFSYM_OK);
  EXPECT_EQ(result, 100);  // no symbol changes
}

// Only the direct users after the named symbol are listed.
TEST_P(WithSymbolsTest, DependantsOfDefinedSymbols) {
  char buffer[32];
  int count = 0;
  ASSERT_EQ(getSymbolDependency(set_, "a", buffer, 31, &count), RFSYM_OK);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(buffer, "q,s");
  ASSERT_EQ(getSymbolDependency(set_, "q", buffer, 31, &count), RFSYM_OK);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(buffer, "r");
  ASSERT_EQ(getSymbolDependency(set_, "s", buffer, 31, &count), RFSYM_OK);
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(buffer, "");
}

// A value written back through setSymbolValue reads as its 15-digit text.
TEST_P(WithSymbolsTest, StoredValuesUseTheSameNumberText) {
  ASSERT_EQ(setSymbolValue(set_, "ab", 1.0 / 3.0), RFSYM_OK);
  char text[64];
  ASSERT_EQ(getSymbolExpression(set_, "ab", text, sizeof text), RFSYM_OK);
  EXPECT_STREQ(text, "0.333333333333333");
  ASSERT_EQ(setSymbolValue(set_, "ab", -0.0), RFSYM_OK);
  ASSERT_EQ(getSymbolExpression(set_, "ab", text, sizeof text), RFSYM_OK);
  EXPECT_STREQ(text, "0");
}

// A value without a number text is refused: the symbol keeps its value and
// the last error says why.
TEST_P(WithSymbolsTest, NonFiniteValuesAreNotStored) {
  const double values[] = {INFINITY, -INFINITY, NAN};
  for (double v : values) {
    SCOPED_TRACE(v);
    engineUnderTest().error.set(0);
    EXPECT_EQ(setSymbolValue(set_, "ab", v), RFSYM_OK);  // outcome in the last error
    EXPECT_EQ(lastError(), RFSYM_ERR_DIVISION_BY_ZERO);
    double value = 0;
    ASSERT_EQ(getSymbolValue(set_, "ab", &value), RFSYM_OK);
    EXPECT_EQ(value, 10);
  }
}

RFSYM_BOTH_INTERFACES(WithSymbolsTest);

}  // namespace
