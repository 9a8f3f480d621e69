// The frequency callback as a host writes it: what it may do with the
// engine while an evaluation waits for it, on the plain exports and on an
// engine of the host's own.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/interfaces.h"
#include "support/scratch_dir.h"
#include "symbols/symbol_list.h"

namespace rfsym::testing {
namespace {

class FrequencyCallback : public InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    running_ = this;
  }
  void TearDown() override {
    FreqFunction(nullptr);
    running_ = nullptr;
    InterfaceTest::TearDown();
  }

  // The callback is a plain function; the test running stands here.
  static FrequencyCallback* running_;
  ScratchDir dir_;
};

FrequencyCallback* FrequencyCallback::running_ = nullptr;

// What the callback saw of another set, at one of its calls.
struct Seen {
  int ownStatus = -1;  // the evaluating set's own symbol after the one evaluated
  double own = 0;
  int valueStatus = -1;
  double value = 0;
  int calcStatus = -1;
  double calc = 0;
  int calcError = -1;
  int openStatus = -1;
  int opened = -1;
  int openedCount = -1;
  double p = 0;
};

class ReadingInsideTheCallback : public FrequencyCallback {
 protected:
  void SetUp() override {
    FrequencyCallback::SetUp();
    ASSERT_EQ(RFSYM_OK, newSymbols(&s0_));
    ASSERT_EQ(RFSYM_OK, addSymbol(s0_, "b", "1"));
    ASSERT_EQ(RFSYM_OK, addSymbol(s0_, "c", "7"));
    ASSERT_EQ(RFSYM_OK, newSymbols(&s1_));
    ASSERT_EQ(RFSYM_OK, addSymbol(s1_, "z", "0"));
    ASSERT_EQ(RFSYM_OK, addSymbol(s1_, "a", "5"));
    // The third line names p again: a set read right drops it.
    file_ = dir_.file("pq.sym");
    ScratchDir::write(file_, "p=1\r\nq=p+1\r\np=3\r\n");
  }

  // Reads s0 and s1, evaluates in s1 and opens the file, as a host's
// callback might.
  static double reading() {
    static_cast<ReadingInsideTheCallback*>(running_)->look();
    return 2.0;
  }
  void look() {
    Seen s;
    s.ownStatus = getSymbolValue(s0_, "c", &s.own);
    s.valueStatus = getSymbolValue(s1_, "a", &s.value);
    s.calcStatus = calculateExpression(s1_, "a*2", &s.calc);
    s.calcError = lastError();
    s.openStatus = openSymbols(file_.c_str(), &s.opened);
    if (s.openStatus == RFSYM_OK) {
      getSymbolsCount(s.opened, &s.openedCount);
      getSymbolValue(s.opened, "p", &s.p);
    }
    seen_.push_back(s);
  }

  int s0_ = -1, s1_ = -1;
  std::string file_;
  std::vector<Seen> seen_;
};

// Every kind of evaluation that calls the host: the definition's own, the
// pass over the set that follows it, a full pass, a pass over the live
// symbols of a settled set, and a pass that reads every text afresh.
TEST_P(ReadingInsideTheCallback, AnotherSetReadsAsItIsWhateverTheEvaluation) {
  using symbols::PassMode;
  struct Step {
    const char* name;
    PassMode mode;
    bool redefine;  // setSymbolExpression, else recalculateSymbols
  };
  const Step steps[] = {
      {"definition and its recalculation", PassMode::kIncremental, true},
      {"pass over the live symbols", PassMode::kIncremental, false},
      {"again over the live symbols", PassMode::kIncremental, false},
      {"full pass", PassMode::kFull, false},
      {"pass reading the texts", PassMode::kInterpreted, false},
  };
  FreqFunction(reading);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    engineUnderTest().passMode = step.mode;
    seen_.clear();
    if (step.redefine) {
      ASSERT_EQ(RFSYM_OK, setSymbolExpression(s0_, "b", "FREQ()"));
      ASSERT_EQ(2u, seen_.size()) << "the definition, then the pass over the set";
    } else {
      ASSERT_EQ(RFSYM_OK, recalculateSymbols(s0_));
      ASSERT_EQ(1u, seen_.size());
    }
    EXPECT_EQ(0, lastError());
    for (std::size_t i = 0; i < seen_.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      const Seen& s = seen_[i];
      EXPECT_EQ(RFSYM_OK, s.ownStatus) << "the evaluating set reads whole too";
      EXPECT_EQ(7.0, s.own);
      EXPECT_EQ(RFSYM_OK, s.valueStatus);
      EXPECT_EQ(5.0, s.value);
      EXPECT_EQ(RFSYM_OK, s.calcStatus);
      EXPECT_EQ(10.0, s.calc);
      EXPECT_EQ(0, s.calcError);
      ASSERT_EQ(RFSYM_OK, s.openStatus);
      EXPECT_EQ(2, s.openedCount) << "the second p is dropped";
      EXPECT_EQ(1.0, s.p);
    }
    double b = 0;
    ASSERT_EQ(RFSYM_OK, getSymbolValue(s0_, "b", &b));
    EXPECT_EQ(2.0, b);
    for (const Seen& s : seen_) ASSERT_EQ(RFSYM_OK, closeSymbols(s.opened));
  }
}

RFSYM_BOTH_INTERFACES(ReadingInsideTheCallback);

// A callback that evaluates FREQ() itself: each level asks the host again.
class NestedCallbacks : public FrequencyCallback {
 protected:
  void SetUp() override {
    FrequencyCallback::SetUp();
    ASSERT_EQ(RFSYM_OK, newSymbols(&set_));
  }
  static double nesting() {
    auto& t = *static_cast<NestedCallbacks*>(running_);
    ++t.calls_;
    if (t.calls_ > t.stopAt_) return 0.0;
    double inner = -1.0;
    t.statuses_.push_back(t.calculateExpression(t.set_, "FREQ()+1", &inner));
    t.codes_.push_back(t.lastError());
    return inner;
  }

  int set_ = -1;
  int calls_ = 0;
  int stopAt_ = 1 << 20;  // the host's own end to the nesting
  std::vector<int> statuses_, codes_;
};

TEST_P(NestedCallbacks, NestingBelowTheLimitGivesTheHostsAnswer) {
  stopAt_ = RFSYM_CALLBACK_DEPTH - 1;  // the deepest call answers 0 at once
  FreqFunction(nesting);
  double r = -1.0;
  ASSERT_EQ(RFSYM_OK, calculateExpression(set_, "FREQ()+1", &r));
  EXPECT_EQ(RFSYM_CALLBACK_DEPTH, r);
  EXPECT_EQ(RFSYM_CALLBACK_DEPTH, calls_);
  EXPECT_EQ(0, lastError());
}

// Without an end of its own the nesting stops at the limit, and every
// evaluation in the chain fails: none shows a number the host never gave.
TEST_P(NestedCallbacks, NestingWithoutEndFailsEveryEvaluationOfTheChain) {
  FreqFunction(nesting);
  double r = -1.0;
  EXPECT_EQ(RFSYM_FAILED, calculateExpression(set_, "FREQ()+1", &r));
  EXPECT_EQ(0.0, r);
  EXPECT_EQ(RFSYM_CALLBACK_DEPTH, calls_) << "the host is not called past the limit";
  EXPECT_EQ(std::vector<int>(RFSYM_CALLBACK_DEPTH, RFSYM_FAILED), statuses_);
  EXPECT_EQ(std::vector<int>(RFSYM_CALLBACK_DEPTH, RFSYM_ERR_CALLBACK_DEPTH), codes_);
  int code = 0;
  EXPECT_EQ("Frequency callbacks nested too deeply", lastMessage(&code));
  EXPECT_EQ(RFSYM_ERR_CALLBACK_DEPTH, code);

  // A symbol that asks the host fails its pass the same way; the set is
  // not left inside a callback, so it can be changed afterwards.
  calls_ = 0;
  statuses_.clear();
  ASSERT_EQ(RFSYM_OK, addSymbol(set_, "k", "7"));
  ASSERT_EQ(RFSYM_OK, addSymbol(set_, "f", "k"));
  ASSERT_EQ(RFSYM_OK, setSymbolExpression(set_, "f", "FREQ()+k"));
  EXPECT_EQ(RFSYM_ERR_CALLBACK_DEPTH, lastError());
  stopAt_ = 0;  // answers at once from now on
  FreqFunction(nesting);
  ASSERT_EQ(RFSYM_OK, setSymbolExpression(set_, "f", "FREQ()+k"));
  double f = -1.0;
  ASSERT_EQ(RFSYM_OK, getSymbolValue(set_, "f", &f));
  EXPECT_EQ(7.0, f);
  EXPECT_EQ(0, lastError()) << "the refusal is over with its chain";
}

RFSYM_BOTH_INTERFACES(NestedCallbacks);

// A callback that throws fails the evaluation with a code of its own, is
// not asked again when the text is read once more, and leaves the engine
// out of the callback: changes are allowed again.
class ThrowingCallback : public FrequencyCallback {
 protected:
  static double throwing() {
    ++static_cast<ThrowingCallback*>(running_)->calls_;
    throw std::runtime_error("no frequency");
  }
  int calls_ = 0;
};

TEST_P(ThrowingCallback, FailsTheEvaluationWithItsOwnCode) {
  const std::string path = dir_.file("filter.sym");
  ScratchDir::write(dir_.file("filter.fr1"), "1 10\r\n4 40\r\n");
  int set = -1, other = -1;
  ASSERT_EQ(RFSYM_OK, openSymbols(path.c_str(), &set));
  ASSERT_EQ(RFSYM_OK, addSymbol(set, "a", "2"));
  ASSERT_EQ(RFSYM_OK, newSymbols(&other));
  struct Case {
    const char* text;
    bool kept;  // run from a kept program, else read as text
  };
  const Case cases[] = {
      {"FREQ()*a", true},          {"FREQ()*a", false},
      {"a+FREQTAB(1,1)", true},    {"MAX(a,FREQ(),1)", false},
  };
  FreqFunction(throwing);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.kept ? " kept" : " read"));
    engineUnderTest().keepHostTexts = c.kept;
    calls_ = 0;
    double r = -1.0;
    EXPECT_EQ(RFSYM_FAILED, calculateExpression(set, c.text, &r));
    EXPECT_EQ(0.0, r);
    EXPECT_EQ(1, calls_);
    int code = 0;
    EXPECT_EQ("Frequency callback failed", lastMessage(&code));
    EXPECT_EQ(RFSYM_ERR_CALLBACK_FAILED, code);
  }
  // In a recalculation the symbol fails and gets 0; the pass stops there.
  using symbols::PassMode;
  for (PassMode mode : {PassMode::kIncremental, PassMode::kFull, PassMode::kInterpreted}) {
    SCOPED_TRACE(static_cast<int>(mode));
    engineUnderTest().passMode = mode;
    FreqFunction(nullptr);
    int r = -1;
    ASSERT_EQ(RFSYM_OK, newSymbols(&r));
    ASSERT_EQ(RFSYM_OK, addSymbol(r, "a", "2"));
    ASSERT_EQ(RFSYM_OK, addSymbol(r, "f", "FREQ()+a"));
    ASSERT_EQ(RFSYM_OK, addSymbol(r, "g", "f+1"));
    ASSERT_EQ(RFSYM_OK, recalculateSymbols(r));  // settles the set
    FreqFunction(throwing);
    calls_ = 0;
    ASSERT_EQ(RFSYM_OK, recalculateSymbols(r));
    EXPECT_EQ(1, calls_);
    EXPECT_EQ(RFSYM_ERR_CALLBACK_FAILED, lastError());
    double f = -1.0, g = -1.0;
    ASSERT_EQ(RFSYM_OK, getSymbolValue(r, "f", &f));
    ASSERT_EQ(RFSYM_OK, getSymbolValue(r, "g", &g));
    EXPECT_EQ(0.0, f);
    EXPECT_EQ(3.0, g) << "after the failure, the values stay";
  }
  // Nothing is left inside the callback: the other set stayed as it was,
  // and this one can be changed.
  int count = -1;
  ASSERT_EQ(RFSYM_OK, addSymbol(set, "g", "a+1"));
  ASSERT_EQ(RFSYM_OK, getSymbolsCount(other, &count));
  EXPECT_EQ(0, count);
  ASSERT_EQ(RFSYM_OK, addSymbol(other, "o", "1"));
}

RFSYM_BOTH_INTERFACES(ThrowingCallback);

}  // namespace
}  // namespace rfsym::testing
