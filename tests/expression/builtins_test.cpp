// The built-in functions and constants through calculateExpression.
#include <cmath>
#include <limits>
#include <string>

#include "expression_fixture.h"
#include "rfdata/rfdata.h"

namespace rfsym::testing {
namespace {

constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class Builtins : public ExpressionTest {};

TEST_F(Builtins, MathematicsAndConstants) {
  expectCases({
      {"sin(0)", 0, 0, 0},
      {"Sin(0)", 0, 0, 0},
      {"SIN(PI(2))", 0, 1, 0},
      {"COS(PI(1))", 0, -1, 0},
      {"TAN(PI(4))", 0, std::tan(kPi / 4), 0},
      {"PI(1)", 0, kPi, 0},
      {"PI(0.5)", 0, 2 * kPi, 0},
      {"PI(0)", 0, 0, 0},
      {"PI(-2)", 0, -kPi / 2, 0},
      {"ABS(-2.5)", 0, 2.5, 0},
      {"ABS(3)", 0, 3, 0},
      {"ATAN(1)", 0, kPi / 4, 0},
      {"ATAN2(1,0)", 0, kPi / 2, 0},
      {"ATAN2(0,-1)", 0, kPi, 0},
      {"ATAN2(-1,-1)", 0, -3 * kPi / 4, 0},
      {"ATAN2(1)", 0, 0, 0},
      {"ATAN2(1,2,3)", 0, 0, 0},
      {"ACOS(-1)", 0, kPi, 0},
      {"ASIN(1)", 0, kPi / 2, 0},
      {"LOG10(100)", 0, 2, 0},
      {"POW10(2)", 0, 100, 0},
      {"POW10(-1)", 0, 0.1, 0},
      {"EXP(0)", 0, 1, 0},
      {"EXP(1)", 0, std::exp(1.0), 0},
      {"LOG(EXP(2))", 0, 2, 0},
      {"SQRT(16)", 0, 4, 0},
      {"EPS0()", 0, 8.8541878128e-12, 0},
      {"MU0()", 0, 1.2566370614359173e-06, 0},
      {"C0()", 0, 299792458, 0},
      {"C0(5)", 0, 299792458, 0},  // arguments are evaluated and ignored
      {"c0(1/0)", 1, 0, 8},
  });
}

TEST_F(Builtins, DomainErrorsThatStopTheEvaluation) {
  expectCases({
      {"LOG(0)", 1, 0, 23},
      {"LOG(-1)", 1, 0, 23},
      {"LOG10(-1)", 1, 0, 23},
      {"LOG10(0)", 1, 0, 23},
      {"ASIN(2)", 1, 0, 23},
      {"ACOS(-1.5)", 1, 0, 23},
      {"1+ASIN(1.0000001)", 1, 0, 23},
      {"MAX(1,LOG(0),5)", 1, 0, 23},
  });
}

// Out of a function's domain but not tested: the maths library's value, no
// code.
TEST_F(Builtins, UntestedDomainsGiveTheMathsLibrarysValue) {
  expectCases({
      {"SQRT(-1)", 0, kNaN, 0},
      {"EXP(1000)", 0, kInf, 0},
      {"POW10(400)", 0, kInf, 0},
      {"10^400", 0, kInf, 0},
      {"LOG(SQRT(-1))", 0, kNaN, 0},
      {"ACOS(SQRT(-1))", 0, kNaN, 0},
      {"ABS(1e999)", 0, kInf, 0},
  });
}

TEST_F(Builtins, SignAndRounding) {
  expectCases({
      {"SGN(-0.5)", 0, -1, 0},
      {"SGN(0)", 0, 0, 0},
      {"SGN(7)", 0, 1, 0},
      {"ROUND(2.4)", 0, 2, 0},
      {"ROUND(2.5)", 0, 3, 0},
      {"ROUND(-2.3)", 0, -3, 0},
      {"ROUND(-2.5)", 0, -3, 0},
      {"ROUND(-2.7)", 0, -3, 0},
      {"ROUND(-2)", 0, -2, 0},
      {"ROUND(0.49999)", 0, 0, 0},
      {"UP(-1.5)", 0, -1, 0},
      {"DOWN(-1.5)", 0, -2, 0},
      {"UP(2)", 0, 2, 0},
      {"DOWN(2.9)", 0, 2, 0},
  });
}

TEST_F(Builtins, ChoicesAndComparisonsLookAtTheArgumentCount) {
  expectCases({
      {"IF(1,2,3)", 0, 2, 0},
      {"IF(0,2,3)", 0, 3, 0},
      {"IF(-1,2,3)", 0, 3, 0},
      {"IF(1,2)", 0, 2, 0},
      {"IF(0,2)", 0, 0, 0},
      {"IF(1)", 0, 0, 0},
      {"IF(1,2,3,4)", 0, 0, 0},
      {"LT(1,2)", 0, 1, 0},
      {"LT(2,2)", 0, 0, 0},
      {"LE(2,2)", 0, 1, 0},
      {"LE(3,2)", 0, 0, 0},
      {"EQ(2,2)", 0, 1, 0},
      {"EQ(2,3)", 0, 0, 0},
      {"GE(1,2)", 0, 0, 0},
      {"GE(2,2)", 0, 1, 0},
      {"GT(3,2)", 0, 1, 0},
      {"GT(2,2)", 0, 0, 0},
      {"LT(1,2,3)", 0, 0, 0},
      {"LT(1)", 0, 0, 0},
      {"EQ(1)", 0, 0, 0},
      {"gt(3,2)", 0, 1, 0},
  });
}

// A comparison with a NaN: the forms as written decide.
TEST_F(Builtins, ComparisonsWithNotANumber) {
  define("n", kNaN);
  expectCases({
      {"LT(n,1)", 0, 1, 0},
      {"LE(n,1)", 0, 1, 0},
      {"EQ(n,1)", 0, 1, 0},
      {"GE(n,1)", 0, 0, 0},
      {"GT(n,1)", 0, 0, 0},
      {"MAX(1,n)", 0, kNaN, 0},
      {"MIN(1,n)", 0, 1, 0},
      {"SGN(n)", 0, -1, 0},
      {"IF(n,2,3)", 0, 3, 0},
  });
}

TEST_F(Builtins, LogicOnPositiveValues) {
  expectCases({
      {"AND(1,2,3)", 0, 1, 0},
      {"AND(1,0,3)", 0, 0, 0},
      {"AND(1,-1)", 0, 0, 0},
      {"AND(0.1)", 0, 1, 0},
      {"OR(0,0,0.5)", 0, 1, 0},
      {"OR(0,-1)", 0, 0, 0},
      {"OR(2)", 0, 1, 0},
      {"NOT(0)", 0, 1, 0},
      {"NOT(-3)", 0, 1, 0},
      {"NOT(2)", 0, 0, 0},
      {"MIN(3,1,2)", 0, 1, 0},
      {"MIN(3,2,1)", 0, 1, 0},
      {"MAX(3)", 0, 3, 0},
      {"MAX(-1,-3,-2)", 0, -1, 0},
  });
}

TEST_F(Builtins, AnUnknownFunctionIsAWarningWorthZero) {
  expectCases({
      {"1+FOO(2)", 0, 1, 20},
      {"FOO(1/0)", 1, 0, 8},  // its arguments are evaluated first
      {"FREQTABS(1)", 0, 0, 20},
      {"PIE(1)", 0, 0, 20},
      {"A_RECTX(1)", 0, 0, 20},
      {"S\x01IN(0)+3", 0, 3, 0},  // stripped: SIN
  });
}

TEST_F(Builtins, AFunctionNameCutTo511Characters) {
  std::string name(600, 'Z');
  expectCases({{"2+" + name + "(1)", 0, 2, 20}});
}

double fortyTwo() { return 42.5; }
double negative() { return -3.0; }

TEST_F(Builtins, FreqIsTheCallbacksNumberUnchanged) {
  expectCases({
      {"FREQ()", 0, 0, 0},
      {"FREQ(5)", 0, 0, 0},
  });
  FreqFunction(fortyTwo);
  expectCases({
      {"FREQ()", 0, 42.5, 0},
      {"freq()", 0, 42.5, 0},
      {"FREQ(5)", 0, 42.5, 0},
      {"2*FREQ()", 0, 85, 0},
  });
  FreqFunction(negative);
  expectCases({{"FREQ()", 0, -3, 0}});
  FreqFunction(nullptr);
  expectCases({{"FREQ()", 0, 0, 0}});
}

// A failing table lookup is a warning: the call is worth 0 and the
// evaluation succeeds.  A set without a file has no tables.
TEST_F(Builtins, AFailingFrequencyTableIsAWarning) {
  expectCases({
      {"FREQTAB(1)", 0, 0, 101},
      {"FREQTAB(1,2)", 0, 0, 101},
      {"1+freqtab(3,1)", 0, 1, 101},
      {"FREQTAB(1/0)", 1, 0, 8},  // its arguments are evaluated first
  });
}

TEST_F(Builtins, WaveguidesForAFrequencyInGigahertz) {
  const double c = 299.792458;
  expectCases({
      {"A_RECT(10)", 0, 22.86, 0},
      {"B_RECT(10)", 0, 10.16, 0},
      {"R_CIRC(10)", 0, 11.912, 0},
      {"a_rect(3)", 0, 86.36, 0},
      {"R_CIRC(330)", 0, (1.841 * c * 1.15) / (6.283185307179586 * 330), 0},
      {"A_RECT(-1)", 0, -(1.25 * c) / 2, 0},
      {"A_RECT(0)", 0, kInf, 0},
      {"B_RECT(0)", 0, kInf, 0},
      {"R_CIRC(0)", 0, kInf, 0},
      {"A_RECT(-0)", 0, kInf, 0},  // a level starts from 0, so the sign leaves +0
      {"A_RECT(SQRT(-1))", 0, kNaN, 0},
  });
}

}  // namespace
}  // namespace rfsym::testing

namespace rfsym::testing {
namespace {

// A callback that evaluates although it must not: the inner evaluation gets
// storage of its own and the outer one goes on undisturbed.
int nestedSet = -1;
double evaluatingCallback() {
  double v = 0.0;
  calculateExpression(nestedSet, " 2 * ( 3 + MAX(1, 4, 2) ) ", &v);
  return v;
}

TEST_F(Builtins, ACallbackThatEvaluatesDoesNotDisturbTheEvaluation) {
  nestedSet = set_;
  FreqFunction(evaluatingCallback);
  std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
  expectCases({
      {"1 + (2 * FREQ() + MAX(5, 6, 1))", 0, 35, 0},  // FREQ() is 14
      {"MIN(9, " + deep + ", FREQ(), 4) + " + deep, 0, 2, 0},
      {"MAX(FREQ(),3,20)", 0, 20, 0},
  });
}

}  // namespace
}  // namespace rfsym::testing
