// Memory running out in the middle of an operation: the export answers with
// a status (never an exception), leaves the sets either as they were or as
// the operation would have left them, keeps no half-made state behind, and
// leaks nothing.  Each operation runs once for every allocation it makes,
// with that allocation failing; a second round makes every allocation from
// that one on fail as well, so that the paths that undo or report the failure
// get no memory either.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "reliability/host.h"
#include "support/scratch_dir.h"
#include "support/set_view.h"
#include "support/alloc_hook.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {
namespace {

namespace alloc = rfsym::testing::alloc;

double hostFrequency() { return 2.0; }

// What an operation works on; rebuilt before every run.  The operations
// allocate nothing themselves, so every allocation counted is the library's.
struct World {
  std::string model, other;  // the set's file and a second one
  int set = -1;
  double result = 0;
  int number = 0;
  char text[64];
};

struct Operation {
  const char* name;
  std::function<int(World&)> run;
  bool silent = false;  // returns 0 whatever happened (the set and insert exports)
  bool pure = false;    // changes no set: running it again must give the same output
};

// The file the set is read from; a frequency table stands beside it.  At
// the host's frequency k fails, and m with it: a plain read drops both, a
// keeping read keeps both without a value.
const char* const kModel =
    ">  1  2  3  4  5\na=1.5\nb=a*2;width\nw=b+a\nk=LOG(FREQ()-2)\nm=k+a\n";
const char* const kNames[] = {"x", "y"};
const double kValues[] = {0.5, 4.0};

// The operations, one for every kind of work the library does.
std::vector<Operation> operations() {
  return {
      {"openSymbols", [](World& w) { return openSymbols(w.model.c_str(), &w.number); }},
      {"openSymbolsKeepingFailing",
       [](World& w) {
         return rfsym_openSymbolsWith(toHandle(defaultEngine()), w.model.c_str(),
                                      RFSYM_OPEN_KEEP_FAILING, &w.number);
       }},
      {"reloadSymbolsKeepingFailing",
       [](World& w) {
         return rfsym_reloadSymbolsWith(toHandle(defaultEngine()), w.set,
                                        RFSYM_OPEN_KEEP_FAILING);
       }},
      {"newSymbols", [](World& w) { return newSymbols(&w.number); }},
      {"reloadSymbols", [](World& w) { return reloadSymbols(w.set); }},
      {"saveSymbols", [](World& w) { return saveSymbols(w.set); }},
      {"saveAsSymbols",
       [](World& w) { return saveAsSymbols(w.set, w.other.c_str()); }},
      {"closeSymbols", [](World& w) { return closeSymbols(w.set); }},
      {"clearSymbols", [](World& w) { return clearSymbols(w.set); }},
      {"recalculateSymbols", [](World& w) { return recalculateSymbols(w.set); }},
      {"addSymbol", [](World& w) { return addSymbol(w.set, "c", "a+b*2;a comment"); }},
      {"insertSymbolAfterCurrent",
       [](World& w) { return insertSymbolAfterCurrent(w.set, "c", "a/4"); }, true},
      {"insertSymbolAfter", [](World& w) { return insertSymbolAfter(w.set, 0, "c", "a/4"); },
       true},
      {"setCurrentSymbol", [](World& w) { return setCurrentSymbol(w.set, "a=4;new"); }},
      {"setSymbolValue", [](World& w) { return setSymbolValue(w.set, "a", 0.125); }, true},
      {"setSymbolNumber",
       [](World& w) {
         return rfsym_setSymbolNumber(toHandle(defaultEngine()), w.set, "b", 0.1 + 0.2);
       },
       true},
      {"setSymbolExpression", [](World& w) { return setSymbolExpression(w.set, "a", "7/2"); },
       true},
      {"newSymbolAfterCurrent", [](World& w) { return newSymbolAfterCurrent(w.set); }},
      {"deleteCurrentSymbol",
       [](World& w) {
         lastCurrentSymbol(w.set);
         return deleteCurrentSymbol(w.set);
       }},
      {"setSymbolUnit",
       [](World& w) {
         const int units[5] = {1, 2, 3, 4, 5};
         return setSymbolUnit(w.set, units);
       }},
      {"calculateExpression",
       [](World& w) {
         return calculateExpression(w.set, "a*b+MAX(1,2,a)+SIN(0)+FREQ()", &w.result);
       },
       false, true},
      {"calculateExpressionFreqtab",
       [](World& w) { return calculateExpression(w.set, "FREQTAB(1,1)+b", &w.result); }, false,
       true},
      {"evaluateExpressionMP",
       [](World& w) {
         return evaluateExpressionMP(w.set, "x*y+b", 2, kNames, kValues, &w.result);
       },
       false, true},
      {"typeExpression",
       [](World& w) { return typeExpression(w.set, "SIN(x)+ATAN2(1,2)", &w.number); }, false,
       true},
      {"inExpression", [](World& w) { return inExpression(w.set, "b", "w=2*b+1;b"); }, false,
       true},
      {"replaceExpression",
       [](World& w) {
         return replaceExpression(w.set, "a", "alpha", "2*a+ab+(a)", w.text, sizeof w.text);
       },
       false, true},
      {"getSymbolDependency",
       [](World& w) {
         return getSymbolDependency(w.set, "a", w.text, sizeof w.text - 1, &w.number);
       },
       false, true},
      {"reduceExpression",
       [](World& w) { return reduceExpression(w.set, "2*a", w.text, sizeof w.text); }, false,
       true},
  };
}

// Runs of the operations: which one, and whether allocations keep failing.
struct Run {
  std::size_t operation;
  bool persistent;
};

void PrintTo(const Run& run, std::ostream* out) {
  *out << operations()[run.operation].name << (run.persistent ? ", from then on" : ", once");
}

std::vector<Run> allRuns() {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < operations().size(); ++i)
    for (bool persistent : {false, true}) runs.push_back({i, persistent});
  return runs;
}

std::string runName(const ::testing::TestParamInfo<Run>& info) {
  return std::string(operations()[info.param.operation].name) +
         (info.param.persistent ? "_FromThenOn" : "_Once");
}

class MemoryFailureBase : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    ScratchDir::write(dir_.file("model.fr1"), "1 10\n3 30\n");
    FreqFunction(hostFrequency);
  }
  void TearDown() override {
    FreqFunction(nullptr);
    EngineTest::TearDown();
  }

  // A fresh engine with the model set open and its first symbol current.
  void build(World& w) {
    rfsym::resetEngine();
    w = World();
    w.model = dir_.file("model.sym");
    w.other = dir_.file("other.sym");
    std::memset(w.text, '#', sizeof w.text);
    ScratchDir::write(w.model, kModel);
    ScratchDir::write(w.other, "old\n");
    ASSERT_EQ(RFSYM_OK, openSymbols(w.model.c_str(), &w.set));
  }

  // Everything a host could see of the library, and of the files it saves.
  std::string snapshot() {
    std::string s;
    for (int set = 0; set < 3; ++set) {
      int count = 0;
      if (getSymbolsCount(set, &count) != RFSYM_OK) {
        s += "[closed]";
        continue;
      }
      s += "[" + std::to_string(count) + ":" + symbolsOf(set, count);
      int current = -1;
      if (getCurrentSymbolIndex(set, &current) == RFSYM_OK) s += "@" + std::to_string(current);
      s += "]";
    }
    int units[5];
    if (getSymbolUnit(0, units) == RFSYM_OK)
      for (int u : units) s += " " + std::to_string(u);
    s += "|" + ScratchDir::read(dir_.file("model.sym"));
    s += "|" + ScratchDir::read(dir_.file("other.sym"));
    return s;
  }

  static std::string output(const World& w) {
    return std::to_string(w.result) + "/" + std::to_string(w.number) + "/" +
           std::string(w.text, sizeof w.text);
  }

  // The engine's transient state is back to rest after any export, and the
  // working state is sound: with no set current, index -1 reads it.
  static void expectAtRest() {
    EXPECT_EQ(nullptr, rfsym::defaultEngine().recalculation) << "the lookup boundary stayed set";
    int count = -1;
    double v = 0;
    if (getSymbolsCount(-1, &count) == RFSYM_OK) {
      EXPECT_GE(count, 0);
      calculateExpression(-1, "1+a", &v);
    }
  }

  // What an operation gives when every allocation succeeds.
  struct Reference {
    int status = 0;
    std::string state, output;
  };
  // What a run with a failing allocation gave.
  struct Outcome {
    int status = 0;
    int code = 0;
    bool fired = false;
    bool escaped = false;
    std::string before, state;
  };

  Outcome runFailing(const Operation& op, World& w, std::size_t n, bool persistent);
  void judge(const Operation& op, const Reference& ok, const Outcome& o, const World& w);
  void runUnderFailure(const Operation& op, bool persistent);

  ScratchDir dir_;
};

// One run of op with allocation n failing (and every later one, persistent).
MemoryFailureBase::Outcome MemoryFailureBase::runFailing(const Operation& op, World& w,
                                                         std::size_t n, bool persistent) {
  Outcome o;
  build(w);
  takeLastError();
  o.before = snapshot();
  {
    alloc::FailScope failing(n, persistent);
    try {
      o.status = op.run(w);
    } catch (...) {
      o.escaped = true;
    }
    o.fired = alloc::fired();
  }
  o.code = takeLastError().code;
  o.state = snapshot();
  return o;
}

// A run in which an allocation failed either did all the operation does or
// nothing of it, and said which.
void MemoryFailureBase::judge(const Operation& op, const Reference& ok, const Outcome& o,
                              const World& w) {
  if (o.status == ok.status) {
    if (op.silent && o.state == o.before) {  // 13: no record for the symbol
      EXPECT_TRUE(o.code == RFSYM_ERR_NO_MEMORY || o.code == RFSYM_ERR_REDEFINED)
          << "a silent failure must leave its reason, not " << o.code;
    } else {
      EXPECT_EQ(ok.state, o.state) << "success reported, but the outcome differs";
      EXPECT_EQ(ok.output, output(w)) << "success reported with a different result";
    }
    return;
  }
  EXPECT_EQ(RFSYM_FAILED, o.status);
  EXPECT_TRUE(o.code == RFSYM_ERR_NO_MEMORY || o.code == RFSYM_ERR_REDEFINED ||
              o.code == RFSYM_ERR_NOT_WRITTEN)
      << "last error " << o.code;
  EXPECT_EQ(o.before, o.state) << "a failure changed the sets or files";
}

void MemoryFailureBase::runUnderFailure(const Operation& op, bool persistent) {
  World w;
  build(w);
  Reference ok;
  ok.status = op.run(w);
  ok.state = snapshot();
  ok.output = output(w);

  for (std::size_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + (persistent ? " and later" : ""));
    ASSERT_LT(n, 100000u) << "the operation never completes";
    rfsym::resetEngine();
    const std::size_t live = alloc::liveBlocks();
    bool completed = false;
    {
      const Outcome o = runFailing(op, w, n, persistent);
      ASSERT_FALSE(o.escaped) << "an exception crossed the C interface";
      expectAtRest();
      completed = !o.fired;  // every allocation was made: a normal run
      if (completed) {
        EXPECT_EQ(ok.status, o.status);
        EXPECT_EQ(ok.state, o.state);
        EXPECT_EQ(ok.output, output(w));
      } else {
        judge(op, ok, o, w);
      }
      if (!completed && op.pure) {  // nothing was left broken: the same call now works
        EXPECT_EQ(ok.status, op.run(w));
        EXPECT_EQ(ok.output, output(w));
      }
    }
    rfsym::resetEngine();
    if (HasFailure()) return;  // one report per operation is enough
    EXPECT_EQ(live, alloc::liveBlocks()) << "blocks leaked";
    if (completed) return;
  }
}

class MemoryFailureTest : public MemoryFailureBase, public ::testing::WithParamInterface<Run> {};

TEST_P(MemoryFailureTest, EveryAllocationFails) {
  runUnderFailure(operations()[GetParam().operation], GetParam().persistent);
}

INSTANTIATE_TEST_SUITE_P(Operations, MemoryFailureTest, ::testing::ValuesIn(allRuns()),
                         runName);

// An empty symbol that cannot be made is reported with its own code.
using NoMemoryCodeTest = MemoryFailureBase;

TEST_F(NoMemoryCodeTest, NewEmptySymbolReportsNoMemory) {
  World w;
  for (auto* make : {newSymbolAfterCurrent, newSymbolBeforeCurrent}) {
    build(w);
    int status = 0;
    bool escaped = false;
    {
      alloc::FailScope failing(1, true);
      try {
        status = make(w.set);
      } catch (...) {
        escaped = true;
      }
    }
    ASSERT_FALSE(escaped) << "an exception crossed the C interface";
    EXPECT_EQ(RFSYM_FAILED, status);
    EXPECT_EQ(RFSYM_ERR_NO_MEMORY, takeLastError().code);
    int count = 0;
    ASSERT_EQ(RFSYM_OK, getSymbolsCount(w.set, &count));
    EXPECT_EQ(3, count);
  }
}

}  // namespace
}  // namespace rfsym::testing
