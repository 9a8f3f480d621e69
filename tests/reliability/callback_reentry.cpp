// A host's frequency callback that calls back into the library while an
// evaluation waits for it: every export that would change or release a set
// answers 1 with code 27 and changes nothing, so the evaluation never runs
// on released symbols or tables; exports that read still work, on any set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/host.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"
#include "support/set_view.h"

namespace rfsym::testing {
namespace {

constexpr int kDuringEvaluation = 27;

// What the callback does, and what it saw; the callback is a plain
// function, so its state stands here.
struct Reentry {
  int set = -1;
  int other = -1;
  int (*call)(int set) = nullptr;
  std::vector<int> answers;  // of every call made inside the callback
  std::vector<int> codes;    // the last error right after it
} reentry;

double reenteringFrequency() {
  reentry.answers.push_back(reentry.call(reentry.set));
  reentry.codes.push_back(defaultEngine().error.last);
  return 2.0;
}

struct Mutator {
  const char* name;
  int (*call)(int set);
};

const Mutator kMutators[] = {
    {"clearSymbols", clearSymbols},
    {"closeSymbols", closeSymbols},
    {"reloadSymbols", reloadSymbols},
    {"recalculateSymbols", recalculateSymbols},
    {"saveAsSymbols", [](int s) { return saveAsSymbols(s, "elsewhere.sym"); }},
    {"setSymbolValue", [](int s) { return setSymbolValue(s, "a", 9.0); }},
    {"setSymbolValueX", [](int s) { return setSymbolValueX(s, 0, 9.0); }},
    {"setSymbolExpression", [](int s) { return setSymbolExpression(s, "a", "9"); }},
    {"setSymbolExpressionX", [](int s) { return setSymbolExpressionX(s, 0, "9"); }},
    {"addSymbol", [](int s) { return addSymbol(s, "z", "1"); }},
    {"insertSymbolBefore", [](int s) { return insertSymbolBefore(s, 0, "z", "1"); }},
    {"insertSymbolAfter", [](int s) { return insertSymbolAfter(s, 0, "z", "1"); }},
    {"insertSymbolBeforeCurrent", [](int s) { return insertSymbolBeforeCurrent(s, "z", "1"); }},
    {"insertSymbolAfterCurrent", [](int s) { return insertSymbolAfterCurrent(s, "z", "1"); }},
    {"newSymbolBeforeCurrent", newSymbolBeforeCurrent},
    {"newSymbolAfterCurrent", newSymbolAfterCurrent},
    {"setCurrentSymbol", [](int s) { return setCurrentSymbol(s, "a=9"); }},
    {"clearCurrentSymbol", clearCurrentSymbol},
    {"deleteCurrentSymbol", deleteCurrentSymbol},
    {"firstCurrentSymbol", firstCurrentSymbol},
    {"lastCurrentSymbol", lastCurrentSymbol},
    {"nextCurrentSymbol", nextCurrentSymbol},
    {"prevCurrentSymbol", prevCurrentSymbol},
    {"findCurrentSymbol", [](int s) { return findCurrentSymbol(s, "f"); }},
    {"findCurrentSymbolX", [](int s) { return findCurrentSymbolX(s, 2); }},
};

class CallbackReentryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    path_ = dir_.file("filter.sym");
    ScratchDir::write(dir_.file("filter.fr1"), "1 10\r\n4 40\r\n");
    ScratchDir::write(path_, "a=1\r\nf=FREQ()\r\nt=FREQTAB(1,1)+a\r\n");
    ASSERT_EQ(RFSYM_OK, openSymbols(path_.c_str(), &reentry.set));
    ASSERT_EQ(RFSYM_OK, newSymbols(&reentry.other));
    ASSERT_EQ(RFSYM_OK, addSymbol(reentry.other, "o", "5"));
    reentry.answers.clear();
    reentry.codes.clear();
    FreqFunction(reenteringFrequency);
  }
  void TearDown() override {
    FreqFunction(nullptr);
    EngineTest::TearDown();
  }

  // The set as a host sees it: every name=expression=value, and the
  // current symbol.
  std::string state(int set) {
    int count = 0;
    EXPECT_EQ(RFSYM_OK, getSymbolsCount(set, &count));
    std::string out = symbolsOf(set, count);
    char current[64] = "";
    getCurrentSymbolName(set, current, sizeof current);
    return out + " current " + current;
  }

  ScratchDir dir_;
  std::string path_;
};

TEST_F(CallbackReentryTest, ChangesAndReleasesAreRefusedAndChangeNothing) {
  for (const Mutator& m : kMutators) {
    SCOPED_TRACE(m.name);
    reentry.call = nullptr;
    FreqFunction(nullptr);
    ASSERT_EQ(RFSYM_OK, recalculateSymbols(reentry.set));
    const std::string before = state(reentry.set);
    reentry.call = m.call;
    reentry.answers.clear();
    reentry.codes.clear();
    FreqFunction(reenteringFrequency);
    ASSERT_EQ(RFSYM_OK, recalculateSymbols(reentry.set));
    ASSERT_EQ(reentry.answers.size(), 2u);  // FREQ and FREQTAB each asked once
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(RFSYM_FAILED, reentry.answers[i]);
      EXPECT_EQ(kDuringEvaluation, reentry.codes[i]);
    }
    LastError e = takeLastError();
    EXPECT_EQ(kDuringEvaluation, e.code);
    EXPECT_EQ("Not allowed during an evaluation", e.message);
    // The evaluation used the set and table it began with: f is 2, t 20+1.
    double f = 0, t = 0;
    ASSERT_EQ(RFSYM_OK, getSymbolValue(reentry.set, "f", &f));
    ASSERT_EQ(RFSYM_OK, getSymbolValue(reentry.set, "t", &t));
    EXPECT_EQ(2.0, f);
    EXPECT_EQ(21.0, t);
    FreqFunction(nullptr);
    ASSERT_EQ(RFSYM_OK, recalculateSymbols(reentry.set));
    EXPECT_EQ(before, state(reentry.set));
  }
  EXPECT_EQ("filter.fr1\nfilter.sym\n", dir_.listing()) << "nothing was saved elsewhere";
}

// Reading works inside the callback, on the evaluating set and on another,
// and the evaluation goes on with its own set current.
TEST_F(CallbackReentryTest, ReadingWorksAndTheEvaluationKeepsItsSet) {
  reentry.call = [](int set) {
    double v = 0;
    int count = 0;
    char text[64];
    int failures = 0;
    failures += getSymbolValue(set, "a", &v) != RFSYM_OK || v != 1.0;
    failures += getSymbolsCount(set, &count) != RFSYM_OK || count != 3;
    failures += getSymbolExpression(set, "t", text, sizeof text) != RFSYM_OK;
    failures += isSymbol(set, "f") != RFSYM_OK;
    failures += getSymbolValue(reentry.other, "o", &v) != RFSYM_OK || v != 5.0;  // another set
    failures += saveSymbols(set) != RFSYM_OK;
    return failures;
  };
  double t = 0;
  ASSERT_EQ(RFSYM_OK, calculateExpression(reentry.set, "FREQTAB(1,1)+a+FREQ()", &t));
  EXPECT_EQ(23.0, t);  // the other set was read in between, yet a is this set's
  EXPECT_EQ(std::vector<int>({0, 0}), reentry.answers);
  EXPECT_EQ(0, takeLastError().code);
}

}  // namespace
}  // namespace rfsym::testing
