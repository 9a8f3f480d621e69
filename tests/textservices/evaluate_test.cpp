// Evaluation with parameters bound by text, end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "rfsym.h"
#include "support/engine_fixture.h"
#include "support/interfaces.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class EvaluateTest : public rfsym::testing::InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    ASSERT_EQ(newSymbols(&set_), RFSYM_OK);
  }

  int set_ = -1;
};

struct EvaluateCase {
  const char* expression;
  const char* name;
  double value;
  int status;
  double result;     // on status 0
  int error;         // the last error on status 1
};

TEST_P(EvaluateTest, BindsOneParameter) {
  const EvaluateCase cases[] = {
      {"a^2", "a", -3, RFSYM_OK, 9, 0},                  // (-3)^2
      {"a*2+SIN(a)", "a", 2, RFSYM_OK, 4 + std::sin(2.0), 0},
      {"-a", "a", -3, RFSYM_OK, 3, 0},
      {"2*a;a+", "a", 3, RFSYM_OK, 6, 0},                // the tail is a comment
      {" a ", " \ta ", 4, RFSYM_OK, 4, 0},               // the name is trimmed
      {"a\t", "a", 2, RFSYM_OK, 2, 0},                   // blanks the reader drops
      {"\na*a\x11", "a", 3, RFSYM_OK, 9, 0},
      {"a\xba+\xff" "a", "a", 5, RFSYM_OK, 10, 0},
      {"aa+a", "a", 1, RFSYM_FAILED, 0, 7},              // aa is no parameter
      {"symbol(a,3)*a", "a", 2, RFSYM_FAILED, 0, 7},     // inside, a is a symbol
      {"a", "", 4, RFSYM_FAILED, 0, 7},                  // an empty name binds nothing
      {"a", nullptr, 4, RFSYM_FAILED, 0, 7},
      {"A", "a", 1, RFSYM_FAILED, 0, 7},                 // case-sensitive
      {"a", "a", kInf, RFSYM_FAILED, 0, 8},              // never a finite number
      {"a", "a", -kInf, RFSYM_FAILED, 0, 8},
      {"a", "a", kNaN, RFSYM_FAILED, 0, 8},
      {"symbol(2", "a", 1, RFSYM_FAILED, 0, 9},          // unclosed: kept and refused
      {"w=a", "a", 1, RFSYM_FAILED, 0, 7},               // "=" is part of no expression
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    engineUnderTest().error.set(0);
    double result = 42;
    EXPECT_EQ(evaluateExpression(set_, c.expression, c.name, c.value, &result), c.status);
    if (c.status == RFSYM_OK) {
      EXPECT_DOUBLE_EQ(result, c.result);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(lastError(), c.error);
    }
  }
}

// A value reaches the evaluator as its 15-digit text; negative zero as 0.
TEST_P(EvaluateTest, ValuesAreRoundedToFifteenDigits) {
  double result = 42;
  ASSERT_EQ(evaluateExpression(set_, "x", "x", 0.1234567890123456789, &result), RFSYM_OK);
  EXPECT_EQ(result, 0.123456789012346);
  ASSERT_EQ(evaluateExpression(set_, "x", "x", 1.0 / 3.0, &result), RFSYM_OK);
  EXPECT_EQ(result, 0.333333333333333);
  ASSERT_EQ(evaluateExpression(set_, "x", "x", -0.0, &result), RFSYM_OK);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(std::signbit(result));
}

struct MultiCase {
  const char* expression;
  std::vector<const char*> names;
  std::vector<double> values;
  int status;
  double result;  // on status 0; otherwise the last error
};

TEST_P(EvaluateTest, BindsParametersInArrayOrder) {
  const MultiCase cases[] = {
      {"x+y", {"x", "y"}, {1, 2}, RFSYM_OK, 3},
      {"x", {"x", "x"}, {1, 2}, RFSYM_OK, 1},                // the first entry binds
      {"symbol(y,0)*x", {"x", "y"}, {3, 5}, RFSYM_OK, 15},   // later passes see inside
      {"symbol(x,0)*x", {"x"}, {3}, RFSYM_FAILED, 7},        // inside, x is a symbol
      {"a*2", {}, {}, RFSYM_FAILED, 7},                      // no pass: a is unbound
      {"x\t*\ny\x90", {"x", "y"}, {3, 5}, RFSYM_OK, 15},  // blanks delimit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    double result = 42;
    int status = evaluateExpressionMP(set_, c.expression, static_cast<int>(c.names.size()),
                                      c.names.data(), c.values.data(), &result);
    EXPECT_EQ(status, c.status);
    if (c.status == RFSYM_OK) {
      EXPECT_DOUBLE_EQ(result, c.result);
    } else {
      EXPECT_EQ(lastError(), static_cast<int>(c.result));
    }
  }
}

// With no pass the export answers as calculateExpression does.
TEST_P(EvaluateTest, NoPassIsCalculate) {
  const char* texts[] = {"2*(3+4)", "2*(3+a)", "1 000", ";x", "2*-3", "(1", "\x80"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    double direct = 42, bound = 43;
    engineUnderTest().error.set(0);
    int s1 = calculateExpression(set_, text, &direct);
    int e1 = lastError();
    engineUnderTest().error.set(0);
    int s2 = evaluateExpressionMP(set_, text, 0, nullptr, nullptr, &bound);
    EXPECT_EQ(s2, s1);
    EXPECT_EQ(lastError(), e1);
    EXPECT_EQ(bound, direct);
  }
}

RFSYM_BOTH_INTERFACES(EvaluateTest);

}  // namespace
