// Goal seeking on a set: the value of one symbol that brings another to a
// target, the set left as it was unless the solution is kept, and every
// refusal with its code and symbol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "rfsym.h"

namespace rfsym::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Microstrip on FR-4: the Hammerstad-Jensen impedance for w/h >= 1, the
// same formula the set below holds, written here in C++ to check the
// engine's answer on its own.
double microstripZ0(double w, double h, double er) {
  double u = w / h;
  double eeff = (er + 1) / 2 + (er - 1) / 2 / std::sqrt(1 + 12 / u);
  return 120 * kPi / (std::sqrt(eeff) * (u + 1.393 + 0.667 * std::log(u + 1.444)));
}

// Wheeler's synthesis for w/h < 2, a closed form that inverts a slightly
// different fit: it lands within a percent or two of the analysis above.
double wheelerWidth(double z0, double h, double er) {
  double a = z0 / 60 * std::sqrt((er + 1) / 2) + (er - 1) / (er + 1) * (0.23 + 0.11 / er);
  return h * 8 * std::exp(a) / (std::exp(2 * a) - 2);
}

class Solve : public ::testing::Test {
 protected:
  void SetUp() override {
    e = rfsym_engine_new();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(rfsym_newSymbols(e, &set), RFSYM_OK);
    for (auto [name, expression] : {std::pair{"h", "1.0"}, {"er", "4.4"}, {"W", "3 ; strip width, mm"},
                                    {"u", "W/h"},
                                    {"eeff", "(er+1)/2+(er-1)/2/SQRT(1+12/u)"},
                                    {"Z0", "120*PI(1)/(SQRT(eeff)*(u+1.393+0.667*LOG(u+1.444)))"},
                                    {"after", "Z0*2"}})
      ASSERT_EQ(rfsym_addSymbol(e, set, name, expression), RFSYM_OK) << name;
  }
  void TearDown() override { rfsym_engine_free(e); }

  double value(const char* name) {
    double v = kNaN;
    EXPECT_EQ(rfsym_getSymbolValue(e, set, name, &v), RFSYM_OK) << name;
    return v;
  }
  std::string expression(const char* name) {
    char buffer[1024];
    EXPECT_EQ(rfsym_getSymbolExpression(e, set, name, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  std::string symbol() {
    char buffer[64];
    EXPECT_EQ(rfsym_errorSymbol(e, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  int lastCode() { return rfsym_getLastErrorMsg(e, nullptr, 0); }
  std::string lastMessage() {
    char buffer[256];
    rfsym_getLastErrorMsg(e, buffer, sizeof buffer);
    return buffer;
  }
  // Every value and the varied symbol's text as before the solve.
  void expectUntouched() {
    EXPECT_EQ(expression("W"), "3; strip width, mm");
    EXPECT_EQ(value("W"), 3.0);
    EXPECT_DOUBLE_EQ(value("Z0"), microstripZ0(3, 1, 4.4));
    EXPECT_DOUBLE_EQ(value("after"), 2 * microstripZ0(3, 1, 4.4));
  }

  rfsym_engine* e = nullptr;
  int set = -1;
};

TEST_F(Solve, FindsTheMicrostripWidthForFiftyOhms) {
  double w = 0, reached = 0;
  int iterations = -1;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "Z0", 50, "W", 1, 10, 0, 0, &w, &iterations, &reached),
            RFSYM_OK);
  EXPECT_NEAR(microstripZ0(w, 1, 4.4), 50, 1e-9);
  EXPECT_NEAR(reached, 50, 1e-9);
  EXPECT_NEAR(w, wheelerWidth(50, 1, 4.4), 0.02 * w);
  EXPECT_GT(iterations, 2);
  EXPECT_LE(iterations, RFSYM_SOLVE_MAX_ITERATIONS);
  EXPECT_EQ(lastCode(), 0);
  expectUntouched();

  // A coarse tolerance stops sooner, within it.
  double coarse = 0;
  int fewer = -1;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "Z0", 50, "W", 1, 10, 0.05, 0, &coarse, &fewer, nullptr),
            RFSYM_OK);
  EXPECT_NEAR(coarse, w, 0.05);
  EXPECT_LE(fewer, iterations);
}

TEST_F(Solve, KeepsTheSolutionAsTheExactNumberWithItsComment) {
  double w = 0, reached = 0;
  int iterations = 0;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "Z0", 50, "W", 1, 10, 0, RFSYM_SOLVE_KEEP, &w, &iterations,
                              &reached),
            RFSYM_OK);
  std::string text = expression("W");
  ASSERT_NE(text.find("; strip width, mm"), std::string::npos) << text;
  EXPECT_EQ(std::strtod(text.c_str(), nullptr), w) << text;
  EXPECT_EQ(value("W"), w);
  EXPECT_EQ(value("Z0"), reached);
  EXPECT_DOUBLE_EQ(value("after"), 2 * reached);
}

// The trial values reach the set as doubles, not as 15-digit texts: a goal
// that 15 digits cannot write is met exactly and kept exactly.
TEST_F(Solve, TheVariedSymbolHoldsTheExactDouble) {
  ASSERT_EQ(rfsym_addSymbol(e, set, "x", "0.5"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "y", "x"), RFSYM_OK);
  const double goal = 0.1 + 0.2;  // 0.30000000000000004
  double x = 0;
  int iterations = 0;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "y", goal, "x", 0, 1, 0, RFSYM_SOLVE_KEEP, &x, &iterations,
                              nullptr),
            RFSYM_OK);
  EXPECT_EQ(x, goal);
  EXPECT_EQ(value("x"), goal);
  EXPECT_EQ(value("y"), goal);
  EXPECT_EQ(std::strtod(expression("x").c_str(), nullptr), goal) << expression("x");
}

TEST_F(Solve, AGoalOutsideTheBoundsIsNotBracketed) {
  double w = -1;
  int iterations = -1;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "Z0", 500, "W", 1, 10, 0, RFSYM_SOLVE_KEEP, &w, &iterations,
                              nullptr),
            RFSYM_FAILED);
  EXPECT_EQ(iterations, 2);
  EXPECT_EQ(symbol(), "Z0");
  EXPECT_EQ(lastMessage(), "Target not reached inside the bounds");
  expectUntouched();
}

// A symbol that fails at a value inside the bracket: the secant's first
// step from the two ends lands where LOG's argument is negative.
TEST_F(Solve, ASymbolFailingInsideTheBracketIsNamed) {
  ASSERT_EQ(rfsym_addSymbol(e, set, "bad", "LOG((W-4)*(W-6))"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "T", "bad+W"), RFSYM_OK);
  double w = -1;
  int iterations = -1;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "T", 8, "W", 1, 10, 0, RFSYM_SOLVE_KEEP, &w, &iterations,
                              nullptr),
            RFSYM_FAILED);
  EXPECT_EQ(symbol(), "bad");
  EXPECT_GE(w, 4);
  EXPECT_LE(w, 6);
  EXPECT_GE(iterations, 3);
  EXPECT_EQ(lastCode(), RFSYM_ERR_OUT_OF_RANGE);
  expectUntouched();
}

// A step at 0 has no root, and a bracket from -1e300 to 1e300 narrowed
// onto it as tightly as doubles allow takes far more trials than allowed.
TEST_F(Solve, AStepRunsOutOfIterations) {
  int other = -1;
  ASSERT_EQ(rfsym_newSymbols(e, &other), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, other, "x", "1"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, other, "step", "IF(LT(x,0),-1,1)"), RFSYM_OK);
  double x = 0;
  int iterations = -1;
  ASSERT_EQ(rfsym_solveSymbol(e, other, "step", 0, "x", -1e300, 1e300, 0, RFSYM_SOLVE_KEEP, &x,
                              &iterations, nullptr),
            RFSYM_FAILED);
  EXPECT_EQ(lastMessage(), "Solution not found within the iterations");
  EXPECT_EQ(symbol(), "step");
  EXPECT_EQ(iterations, RFSYM_SOLVE_MAX_ITERATIONS - 1);
  EXPECT_LT(std::fabs(x), 1e300);
  double kept = 0;
  ASSERT_EQ(rfsym_getSymbolValue(e, other, "x", &kept), RFSYM_OK);
  EXPECT_EQ(kept, 1);
  expectUntouched();
}

TEST_F(Solve, RefusesWhatItCannotSolve) {
  ASSERT_EQ(rfsym_addSymbol(e, set, "twice", "W*2"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "late", "-2.5e1 ; a number after Z0"), RFSYM_OK);
  struct Case {
    const char* what;
    const char* target;
    double goal;
    const char* varied;
    double lower, upper, tolerance;
    int status, code;
    const char* symbol;
  } cases[] = {
      {"lower not below upper", "Z0", 50, "W", 10, 1, 0, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE, "W"},
      {"equal bounds", "Z0", 50, "W", 2, 2, 0, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE, "W"},
      {"NaN goal", "Z0", kNaN, "W", 1, 10, 0, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE, "W"},
      {"NaN bound", "Z0", 50, "W", kNaN, 10, 0, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE, "W"},
      {"infinite bound", "Z0", 50, "W", 1, kInf, 0, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE, "W"},
      {"negative tolerance", "Z0", 50, "W", 1, 10, -1, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE, "W"},
      {"NaN tolerance", "Z0", 50, "W", 1, 10, kNaN, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE, "W"},
      {"varied is a formula", "Z0", 50, "u", 1, 10, 0, RFSYM_FAILED, RFSYM_ERR_NOT_VARIED, "u"},
      {"varied is the target", "W", 5, "W", 1, 10, 0, RFSYM_FAILED, RFSYM_ERR_NOT_VARIED, "W"},
      {"target before varied", "Z0", 50, "late", -30, 0, 0, RFSYM_FAILED, RFSYM_ERR_NOT_VARIED, "late"},
      {"no such target", "Zx", 50, "W", 1, 10, 0, RFSYM_NO_SYMBOL, RFSYM_ERR_UNDEFINED, "Zx"},
      {"no such varied", "Z0", 50, "Wx", 1, 10, 0, RFSYM_NO_SYMBOL, RFSYM_ERR_UNDEFINED, "Wx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double v = -7;
    int iterations = -7;
    EXPECT_EQ(rfsym_solveSymbol(e, set, c.target, c.goal, c.varied, c.lower, c.upper, c.tolerance,
                                RFSYM_SOLVE_KEEP, &v, &iterations, nullptr),
              c.status);
    EXPECT_EQ(symbol(), c.symbol);
    EXPECT_EQ(lastCode(), c.code);
    expectUntouched();
  }
  // A signed number with a comment is a plain number: it may be varied.
  ASSERT_EQ(rfsym_addSymbol(e, set, "L", "-2.5e1 ; length"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "L2", "L*L"), RFSYM_OK);
  double l = 0;
  int iterations = 0;
  EXPECT_EQ(rfsym_solveSymbol(e, set, "L2", 4, "L", 0, 10, 0, 0, &l, &iterations, nullptr),
            RFSYM_OK);
  EXPECT_NEAR(l, 2, 1e-12);
}

TEST_F(Solve, MisuseAndABadSet) {
  double v = 0;
  int iterations = 0;
  EXPECT_EQ(rfsym_solveSymbol(nullptr, set, "Z0", 50, "W", 1, 10, 0, 0, &v, &iterations, nullptr),
            RFSYM_MISUSE);
  EXPECT_EQ(rfsym_solveSymbol(e, set, "Z0", 50, "W", 1, 10, 0, 0, nullptr, &iterations, nullptr),
            RFSYM_MISUSE);
  EXPECT_EQ(rfsym_solveSymbol(e, set, "Z0", 50, "W", 1, 10, 0, 0, &v, nullptr, nullptr),
            RFSYM_MISUSE);
  EXPECT_EQ(rfsym_solveSymbol(e, set, "Z0", 50, "W", 1, 10, 0, 2, &v, &iterations, nullptr),
            RFSYM_MISUSE);
  EXPECT_EQ(rfsym_solveSymbol(e, 7, "Z0", 50, "W", 1, 10, 0, 0, &v, &iterations, nullptr),
            RFSYM_BAD_SET);
  expectUntouched();
}

// At the engine's frequency: the first trial evaluates the symbols before
// the varied one too, so a frequency that changed since the last
// recalculation is the one solved at.
TEST(SolveFrequency, SolvesAtTheCallbacksFrequency) {
  rfsym_engine* e = rfsym_engine_new();
  ASSERT_NE(e, nullptr);
  double ghz = 1;
  rfsym_FreqFunction(e, [](void* user) { return *static_cast<double*>(user); }, &ghz);
  int set = -1;
  ASSERT_EQ(rfsym_newSymbols(e, &set), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "f", "FREQ()"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "L", "10"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "theta", "f*L"), RFSYM_OK);
  ghz = 2.5;
  double l = 0;
  int iterations = 0;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "theta", 50, "L", 1, 100, 0, 0, &l, &iterations, nullptr),
            RFSYM_OK);
  EXPECT_NEAR(l, 20, 1e-12);
  double f = 0;
  ASSERT_EQ(rfsym_getSymbolValue(e, set, "f", &f), RFSYM_OK);
  EXPECT_EQ(f, 1);  // the set as it was, stale value included
  rfsym_engine_free(e);
}

}  // namespace
}  // namespace rfsym::testing

namespace rfsym::testing {
namespace {

// The work a solve does, counted in calls of the frequency callback: the
// symbols before the varied one once, the ones from it through the target
// once a trial, and none of the symbols after the target, however many.
TEST(SolveWork, EachTrialEvaluatesFromTheVariedSymbolThroughTheTarget) {
  rfsym_engine* e = rfsym_engine_new();
  ASSERT_NE(e, nullptr);
  struct Counter {
    long calls = 0;
    static double frequency(void* self) {
      ++static_cast<Counter*>(self)->calls;
      return 2;
    }
  } counter;
  long& calls = counter.calls;
  rfsym_FreqFunction(e, &Counter::frequency, &counter);
  int set = -1;
  ASSERT_EQ(rfsym_newSymbols(e, &set), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "f", "FREQ()"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "W", "3"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "y", "W*FREQ()"), RFSYM_OK);
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(rfsym_addSymbol(e, set, ("z" + std::to_string(i)).c_str(), "y*FREQ()"), RFSYM_OK);
  calls = 0;
  double w = 0;
  int iterations = 0;
  ASSERT_EQ(rfsym_solveSymbol(e, set, "y", 7, "W", 0, 10, 0, 0, &w, &iterations, nullptr), RFSYM_OK);
  EXPECT_NEAR(w, 3.5, 1e-12);
  EXPECT_EQ(calls, 1 + iterations);  // f once, y at every trial
  rfsym_engine_free(e);
}

}  // namespace
}  // namespace rfsym::testing
