// Precedence, the argument table and the evaluator's codes.
#include <cmath>
#include <limits>
#include <string>

#include "expression_fixture.h"

namespace rfsym::testing {
namespace {

class Evaluator : public ExpressionTest {};

TEST_F(Evaluator, PowersBindTightestAndFoldLeftToRight) {
  expectCases({
      {"2^3^2", 0, 64, 0},
      {"-2^2", 0, -4, 0},
      {"(-2)^2", 0, 4, 0},
      {"(-2)^(-3)", 0, -0.125, 0},
      {"(-2)^3", 0, -8, 0},
      {"(-8)^(1/3)", 1, 0, 23},
      {"(-8)^(-0.5)", 1, 0, 23},
      {"(-1)^(2^31)", 1, 0, 23},  // beyond a 32-bit truncation the exponent counts as fractional
      {"(-1)^(2^31-1)", 0, -1, 0},
      {"0^0", 0, 0, 0},
      {"0^(-1)", 0, 0, 0},
      {"5^0", 0, 1, 0},
      {"2^(-1)", 0, 0.5, 0},
      {"10^(-400)", 0, 0, 0},  // the reciprocal of an infinity, not 1/0
      {"0.1^400", 0, 0, 0},
      {"2*3^2", 0, 18, 0},
      {"2^3*2", 0, 16, 0},
      {"1+2^2*3", 0, 13, 0},
  });
}

TEST_F(Evaluator, ProductsBeforeSumsLeftToRight) {
  expectCases({
      {"8/2/2", 0, 2, 0},
      {"1-2-3", 0, -4, 0},
      {"-2*3", 0, -6, 0},
      {"2-3*4+1", 0, -9, 0},
      {"1-(2-3)", 0, 2, 0},
      {"6/3*2", 0, 4, 0},
      {"2*(3+4)", 0, 14, 0},
  });
}

TEST_F(Evaluator, DivisionByZeroOrNotANumberStops) {
  define("z", 0);
  define("nan", std::numeric_limits<double>::quiet_NaN());
  expectCases({
      {"1/0", 1, 0, 8},
      {"1/(2-2)", 1, 0, 8},
      {"1/z", 1, 0, 8},
      {"0/0", 1, 0, 8},
      {"1/nan", 1, 0, 8},
      {"1/SQRT(-1)", 1, 0, 8},
      {"1/(-0)", 1, 0, 8},
      {"nan/2", 0, std::numeric_limits<double>::quiet_NaN(), 0},
      {"1/0^2", 1, 0, 8},
      {"(-8)^0.5/0", 1, 0, 23},  // powers are folded before any quotient
  });
}

TEST_F(Evaluator, AFirstArgumentIsTheValueOfItsLevel) {
  expectCases({
      {"(1,2)", 0, 1, 0},
      {"(1+1,2)*3", 0, 6, 0},
      {"MAX(1,2,3)", 0, 3, 0},
      {"MAX(1,2-5,3*2)", 0, 6, 0},
      {"MIN(4,2+3*-1)", 1, 0, 4},
      {"MIN(4,2+3*(-1))", 0, -1, 0},
  });
}

// The argument table holds 16 values after the first; a later comma's term
// is lost and the terms after it join the seventeenth argument.
TEST_F(Evaluator, TheArgumentTableHoldsSixteenMore) {
  std::string seventeen = "1";
  for (int i = 2; i <= 17; ++i) seventeen += "," + std::to_string(i);
  expectCases({
      {"MAX(" + seventeen + ")", 0, 17, 0},
      {"MAX(" + seventeen + ",100)", 0, 17, 0},
      {"MAX(" + seventeen + ",100+50)", 0, 67, 0},
      {"MAX(" + seventeen + ",-100)", 0, 16, 0},  // 17 - 100
      {"MAX(" + seventeen + ",+100)", 0, 117, 0},
      {"MIN(" + seventeen + ",5,-30)", 0, -13, 0},
      {"MIN(17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1)", 0, 1, 0},
  });
}

// Inner calls are reduced before the outer call's group, so the table read
// by a built-in always belongs to its own group.
TEST_F(Evaluator, NestedCallsUseTheirOwnArguments) {
  expectCases({
      {"MAX(1,MIN(5,2,9),3)", 0, 3, 0},
      {"MAX(MIN(5,2,9),1)", 0, 2, 0},
      {"IF(1,MAX(7,8),3)", 0, 8, 0},
      {"MIN(MAX(1,2,3),MAX(4,5,6),MAX(0,1))", 0, 1, 0},
      {"(MAX(1,2),5)", 0, 2, 0},
  });
}

TEST_F(Evaluator, ACallAfterAnOpeningParenthesisAdds) {
  expectCases({
      {"(SIN(0))", 0, 0, 0},
      {"(ABS(-2)*3)", 0, 6, 0},
      {"((2)+(3))", 0, 5, 0},
      {"-(2)^2", 0, -4, 0},
  });
}

TEST_F(Evaluator, EvaluationsDoNotShareNodes) {
  // a failure in the middle of a group leaves nothing behind for the next
  expectCases({
      {"MAX(1,(2,3/0))", 1, 0, 8},
      {"7", 0, 7, 0},
      {"MAX(1,(2,3/0", 1, 0, 9},  // an open group is never evaluated
      {"2+3", 0, 5, 0},
      {"(((1", 1, 0, 9},
      {"4", 0, 4, 0},
      {"x+(((", 1, 0, 7},
      {"MIN(9,8)", 0, 8, 0},
  });
}

}  // namespace
}  // namespace rfsym::testing
