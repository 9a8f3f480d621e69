// Evaluation in steady state: once the engine has warmed up, evaluating an
// expression against a set takes no memory from the heap, whatever path the
// text takes through the engine.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "reliability/host.h"
#include "support/scratch_dir.h"
#include "support/alloc_hook.h"
#include "support/engine_fixture.h"
#include "symbols/symbol_list.h"

namespace rfsym::testing {
namespace {

namespace alloc = rfsym::testing::alloc;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double hostFrequency() { return 2.0; }

class SteadyStateTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    ScratchDir::write(dir_.file("model.fr1"), "1 10\n3 30\n");
    ASSERT_EQ(RFSYM_OK, openSymbols(dir_.file("model.sym").c_str(), &set_));
    const char* definitions[][2] = {
        {"a", "1.5"}, {"b", "a*2"},         {"width", "b+0.25"}, {"er", "4.4"},
        {"h", "1.6"}, {"z0", "60/SQRT(er)"}, {"f", "FREQ()"},    {"t", "FREQTAB(1,1)"},
    };
    FreqFunction(hostFrequency);
    for (auto& d : definitions) ASSERT_EQ(RFSYM_OK, addSymbol(set_, d[0], d[1]));
  }
  void TearDown() override {
    FreqFunction(nullptr);
    EngineTest::TearDown();
  }

  // After a warm-up, evaluating text a hundred times allocates nothing.
  void expectSteady(const std::string& what, const std::string& text, int status, double value) {
    SCOPED_TRACE(what);
    double v = 0;
    for (int warm = 0; warm < 3; ++warm) calculateExpression(set_, text.c_str(), &v);
    takeLastError();
    const std::size_t before = alloc::allocations();
    int got = 0;
    for (int i = 0; i < 100; ++i) got = calculateExpression(set_, text.c_str(), &v);
    const std::size_t made = alloc::allocations() - before;
    EXPECT_EQ(status, got);
    if (status == 0) {
      EXPECT_EQ(value, v);
    }
    EXPECT_EQ(0u, made) << made / 100.0 << " allocations per evaluation";
  }

  ScratchDir dir_;
  int set_ = -1;
};

std::string nested(int depth) {
  return std::string(depth, '(') + "1" + std::string(depth, ')');
}

TEST_F(SteadyStateTest, CalculateExpressionAllocatesNothing) {
  struct Case {
    const char* what;
    std::string text;
    int status;
    double value;  // on status 0
  } cases[] = {
      {"numbers", "1+2*3-4/2", 0, 5.0},
      {"symbols", "a*b+width", 0, 7.75},
      {"built-ins", "MAX(a,b,3.5)+MIN(1,2)+ABS(0-2)+SIN(0)", 0, 6.5},
      {"frequency and a cached table", "f*t", 0, 40.0},
      {"blanks and a comment", " a * 2 ; the width ", 0, 3.0},
      {"nesting to the window", nested(2047), 0, 1.0},
      {"a number past the window", "1" + std::string(5000, '0'), 0, kInfinity},
      {"an undefined name", "a+nothere", 1, 0},
      {"a syntax error", "2*-3", 1, 0},
      {"an unknown function", "1+FOO(2)", 0, 1.0},
  };
  for (int round = 0; round < 2; ++round) {  // read each time, then run from kept programs
    const bool kept = round == 1;
    defaultEngine().keepHostTexts = kept;
    for (const Case& c : cases)
      expectSteady(c.what + std::string(kept ? ", kept" : ""), c.text, c.status, c.value);
  }
}

// A recalculation pass, incremental or in full, takes no memory once the
// programs are made; nor does a bound evaluation seen before.
TEST_F(SteadyStateTest, RecalculationAllocatesNothing) {
  Engine& e = defaultEngine();
  for (int i = 0; i < 200; ++i) {
    std::string name = "s" + std::to_string(i);
    std::string expression = i % 10 == 5 ? "f*2+width" : "b+" + std::to_string(i);
    ASSERT_EQ(RFSYM_OK, addSymbol(set_, name.c_str(), expression.c_str()));
  }
  for (symbols::PassMode mode : {symbols::PassMode::kIncremental, symbols::PassMode::kFull}) {
    e.passMode = mode;
    for (int warm = 0; warm < 2; ++warm) ASSERT_EQ(RFSYM_OK, recalculateSymbols(set_));
    takeLastError();
    const std::size_t before = alloc::allocations();
    for (int i = 0; i < 20; ++i) recalculateSymbols(set_);
    EXPECT_EQ(0u, alloc::allocations() - before) << "mode " << static_cast<int>(mode);
  }
}

// The hook itself: counting, a single failure and persistent failure.  It is
// armed only around plain allocations, never around the test macros, which
// allocate too.
// Calls of the allocation functions themselves: a new-expression whose
// result is unused may be left out by the compiler.
bool throwsBadAlloc(bool array) {
  try {
    if (array)
      ::operator delete[](::operator new[](8));
    else
      ::operator delete(::operator new(sizeof(int)));
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

TEST(AllocHook, CountsAndFails) {
  const std::size_t before = alloc::allocations();
  const std::size_t live = alloc::liveBlocks();
  void* p = ::operator new(sizeof(int));
  EXPECT_EQ(before + 1, alloc::allocations());
  EXPECT_EQ(live + 1, alloc::liveBlocks());
  ::operator delete(p);
  EXPECT_EQ(live, alloc::liveBlocks());

  bool first = true, second = false, third = true, fired = false;
  {
    alloc::FailScope once(2);
    first = throwsBadAlloc(false);
    second = throwsBadAlloc(false);
    third = throwsBadAlloc(false);
    fired = alloc::fired();
  }
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(third);
  EXPECT_TRUE(fired);

  bool scalar = false, array = false;
  void* nothrow = &scalar;
  {
    alloc::FailScope always(1, true);
    scalar = throwsBadAlloc(false);
    array = throwsBadAlloc(true);
    nothrow = ::operator new(sizeof(int), std::nothrow);
  }
  EXPECT_TRUE(scalar);
  EXPECT_TRUE(array);
  EXPECT_EQ(nullptr, nothrow);
  EXPECT_FALSE(throwsBadAlloc(false));  // the scope disarmed the hook
  EXPECT_EQ(live, alloc::liveBlocks());
}

}  // namespace
}  // namespace rfsym::testing
