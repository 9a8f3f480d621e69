// Engines of the host's own: each one keeps its sets, unit codes, last error
// and callbacks to itself, and a null engine is misuse for every twin.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "engine/engine.h"
#include "rfsym.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

class Engines : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    a = rfsym_engine_new();
    b = rfsym_engine_new();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override {
    rfsym_engine_free(a);
    rfsym_engine_free(b);
    EngineTest::TearDown();
  }
  static double value(rfsym_engine* e, int set, const char* name) {
    double v = -999.0;
    EXPECT_EQ(rfsym_getSymbolValue(e, set, name, &v), RFSYM_OK) << name;
    return v;
  }
  rfsym_engine* a = nullptr;
  rfsym_engine* b = nullptr;
};

TEST_F(Engines, SetsUnitsAndErrorsBelongToOneEngine) {
  int sa = -1, sb = -1, sd = -1;
  ASSERT_EQ(rfsym_newSymbols(a, &sa), RFSYM_OK);
  ASSERT_EQ(rfsym_newSymbols(b, &sb), RFSYM_OK);
  EXPECT_EQ(sa, 0);
  EXPECT_EQ(sb, 0) << "each engine has slots of its own";
  ASSERT_EQ(rfsym_addSymbol(a, sa, "x", "1"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(b, sb, "x", "2"), RFSYM_OK);
  EXPECT_EQ(value(a, sa, "x"), 1.0);
  EXPECT_EQ(value(b, sb, "x"), 2.0);

  const int units[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(rfsym_setSymbolUnit(a, sa, units), RFSYM_OK);
  int seen[5] = {};
  ASSERT_EQ(rfsym_getSymbolUnit(b, sb, seen), RFSYM_OK);
  for (int u : seen) EXPECT_EQ(u, -1) << "unit codes are per engine";

  EXPECT_EQ(rfsym_addSymbol(a, sa, "y", "nowhere"), RFSYM_FAILED);
  char buffer[64];
  EXPECT_EQ(rfsym_getLastErrorMsg(b, buffer, sizeof buffer), 0) << "b's last error is its own";
  EXPECT_EQ(getLastErrorMsg(buffer, sizeof buffer), 0) << "and so is the default engine's";
  EXPECT_EQ(rfsym_getLastErrorMsg(a, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "Symbol 'nowhere' is not defined");

  // The default engine has no set 0 of its own yet.
  EXPECT_EQ(getSymbolsCount(0, &sd), RFSYM_BAD_SET);
  ASSERT_EQ(rfsym_closeSymbols(a, sa), RFSYM_OK);
  EXPECT_EQ(value(b, sb, "x"), 2.0) << "closing a's set 0 leaves b's";
}

struct Frequency {
  double ghz;
  int calls = 0;
};

double userFrequency(void* user) {
  auto* f = static_cast<Frequency*>(user);
  ++f->calls;
  return f->ghz;
}

double plainFrequency() { return 99.0; }

TEST_F(Engines, EachEngineCallsItsOwnCallbackWithItsUserData) {
  Frequency fa{10.0}, fb{20.0};
  ASSERT_EQ(rfsym_FreqFunction(a, userFrequency, &fa), RFSYM_OK);
  ASSERT_EQ(rfsym_FreqFunction(b, userFrequency, &fb), RFSYM_OK);
  FreqFunction(plainFrequency);
  int sa = -1, sb = -1, sd = -1;
  ASSERT_EQ(rfsym_newSymbols(a, &sa), RFSYM_OK);
  ASSERT_EQ(rfsym_newSymbols(b, &sb), RFSYM_OK);
  ASSERT_EQ(newSymbols(&sd), RFSYM_OK);
  double r = 0;
  ASSERT_EQ(rfsym_calculateExpression(a, sa, "FREQ()*2", &r), RFSYM_OK);
  EXPECT_EQ(r, 20.0);
  ASSERT_EQ(rfsym_calculateExpression(b, sb, "FREQ()*2", &r), RFSYM_OK);
  EXPECT_EQ(r, 40.0);
  ASSERT_EQ(calculateExpression(sd, "FREQ()", &r), RFSYM_OK);
  EXPECT_EQ(r, 99.0);
  EXPECT_EQ(fa.calls, 1);
  EXPECT_EQ(fb.calls, 1);

  // A null callback removes it: FREQ() is 0 again, and the user data is
  // not used any more.
  ASSERT_EQ(rfsym_FreqFunction(a, nullptr, &fa), RFSYM_OK);
  ASSERT_EQ(rfsym_calculateExpression(a, sa, "FREQ()+1", &r), RFSYM_OK);
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(fa.calls, 1);
  FreqFunction(nullptr);
}

TEST_F(Engines, AnEngineFreedWithOpenSetsReleasesThemAndSavesNothing) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::string path = dir.file("kept.sym");
  ScratchDir::write(path, "a=1\r\n");
  rfsym_engine* e = rfsym_engine_new();
  ASSERT_NE(e, nullptr);
  int set = -1;
  ASSERT_EQ(rfsym_openSymbols(e, path.c_str(), &set), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "b", "2"), RFSYM_OK);
  rfsym_engine_free(e);
  EXPECT_EQ(ScratchDir::read(path), "a=1\r\n");
  rfsym_engine_free(nullptr);  // ignored
}

// A callback that releases its own engine, at each of its calls.
struct SelfRelease {
  rfsym_engine* engine = nullptr;
  bool armed = false;
  int calls = 0;
};

double releasingFrequency(void* user) {
  auto* r = static_cast<SelfRelease*>(user);
  ++r->calls;
  if (r->armed) rfsym_engine_free(r->engine);
  return 2.0;
}

// The engine stays until the call the host made on it returns: the
// evaluation that waited for the callback goes on to its end, asking the
// host again where its text says so, and the call answers as usual.  A
// second release inside is the same request.  (The sanitizer build sees a
// use after release or a leak.)
TEST_F(Engines, AnEngineReleasedInsideItsOwnCallbackGoesWhenTheCallReturns) {
  struct Case {
    const char* name;
    std::function<int(rfsym_engine*, int)> call;
    int calls;  // of the callback during the call
  };
  double r = 0;
  const Case cases[] = {
      {"free expression",
       [&](rfsym_engine* e, int set) {
         r = 0;
         int status = rfsym_calculateExpression(e, set, "FREQ()+f+FREQ()", &r);
         EXPECT_EQ(r, 2.0 + 4.0 + 2.0);
         return status;
       },
       2},
      {"pass over the live symbols", [](rfsym_engine* e, int set) { return rfsym_recalculateSymbols(e, set); }, 2},
      {"definition and its pass",
       [](rfsym_engine* e, int set) { return rfsym_setSymbolExpression(e, set, "f", "FREQ()+1"); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelfRelease release;
    release.engine = rfsym_engine_new();
    ASSERT_NE(release.engine, nullptr);
    ASSERT_EQ(rfsym_FreqFunction(release.engine, releasingFrequency, &release), RFSYM_OK);
    int set = -1;
    ASSERT_EQ(rfsym_newSymbols(release.engine, &set), RFSYM_OK);
    ASSERT_EQ(rfsym_addSymbol(release.engine, set, "f", "FREQ()*2"), RFSYM_OK);
    ASSERT_EQ(rfsym_addSymbol(release.engine, set, "g", "FREQ()+f"), RFSYM_OK);
    ASSERT_EQ(rfsym_recalculateSymbols(release.engine, set), RFSYM_OK);  // settled
    release.calls = 0;
    release.armed = true;
    EXPECT_EQ(c.call(release.engine, set), RFSYM_OK);
    EXPECT_EQ(release.calls, c.calls);
  }
}

// Every twin answers 34 for a null engine and touches no engine.
TEST_F(Engines, ANullEngineIsMisuseForEveryTwin) {
  double v = 0;
  char buf[8] = {};
  int i = 0;
  int units[5] = {};
  const char* names[1] = {"p"};
  const double values[1] = {1.0};
  rfsym_engine* n = nullptr;
  using Call = std::function<int()>;
  const Call calls[] = {
      [&] { return rfsym_openSymbols(n, "x.sym", &i); },
      [&] { return rfsym_newSymbols(n, &i); },
      [&] { return rfsym_closeSymbols(n, 0); },
      [&] { return rfsym_reloadSymbols(n, 0); },
      [&] { return rfsym_clearSymbols(n, 0); },
      [&] { return rfsym_saveSymbols(n, 0); },
      [&] { return rfsym_saveAsSymbols(n, 0, "x.sym"); },
      [&] { return rfsym_recalculateSymbols(n, 0); },
      [&] { return rfsym_getSymbolsCount(n, 0, &i); },
      [&] { return rfsym_getLastErrorMsg(n, buf, 8); },
      [&] { return rfsym_getSymbolValue(n, 0, "a", &v); },
      [&] { return rfsym_getSymbolValueX(n, 0, 0, &v); },
      [&] { return rfsym_setSymbolValue(n, 0, "a", 1); },
      [&] { return rfsym_setSymbolValueX(n, 0, 0, 1); },
      [&] { return rfsym_getSymbolExpression(n, 0, "a", buf, 8); },
      [&] { return rfsym_getSymbolExpressionX(n, 0, 0, buf, 8); },
      [&] { return rfsym_setSymbolExpression(n, 0, "a", "1"); },
      [&] { return rfsym_setSymbolExpressionX(n, 0, 0, "1"); },
      [&] { return rfsym_getSymbolIndex(n, 0, "a", &i); },
      [&] { return rfsym_getSymbolName(n, 0, 0, buf, 8); },
      [&] { return rfsym_isSymbol(n, 0, "a"); },
      [&] { return rfsym_isBasicSymbol(n, 0, "a"); },
      [&] { return rfsym_firstCurrentSymbol(n, 0); },
      [&] { return rfsym_lastCurrentSymbol(n, 0); },
      [&] { return rfsym_findCurrentSymbol(n, 0, "a"); },
      [&] { return rfsym_findCurrentSymbolX(n, 0, 0); },
      [&] { return rfsym_prevCurrentSymbol(n, 0); },
      [&] { return rfsym_nextCurrentSymbol(n, 0); },
      [&] { return rfsym_setCurrentSymbol(n, 0, "a=1"); },
      [&] { return rfsym_clearCurrentSymbol(n, 0); },
      [&] { return rfsym_getCurrentSymbolName(n, 0, buf, 8); },
      [&] { return rfsym_getCurrentSymbolIndex(n, 0, &i); },
      [&] { return rfsym_getCurrentSymbolValue(n, 0, &v); },
      [&] { return rfsym_getCurrentSymbolExpression(n, 0, buf, 8); },
      [&] { return rfsym_addSymbol(n, 0, "a", "1"); },
      [&] { return rfsym_newSymbolBeforeCurrent(n, 0); },
      [&] { return rfsym_newSymbolAfterCurrent(n, 0); },
      [&] { return rfsym_insertSymbolBeforeCurrent(n, 0, "a", "1"); },
      [&] { return rfsym_insertSymbolAfterCurrent(n, 0, "a", "1"); },
      [&] { return rfsym_insertSymbolBefore(n, 0, 0, "a", "1"); },
      [&] { return rfsym_insertSymbolAfter(n, 0, 0, "a", "1"); },
      [&] { return rfsym_deleteCurrentSymbol(n, 0); },
      [&] { return rfsym_getSymbolUnit(n, 0, units); },
      [&] { return rfsym_setSymbolUnit(n, 0, units); },
      [&] { return rfsym_calculateExpression(n, 0, "1", &v); },
      [&] { return rfsym_calculateExpression(n, 0, "", &v); },
      [&] { return rfsym_evaluateExpression(n, 0, "p", "p", 1, &v); },
      [&] { return rfsym_evaluateExpressionMP(n, 0, "p", 1, names, values, &v); },
      [&] { return rfsym_typeExpression(n, 0, "1", &i); },
      [&] { return rfsym_inExpression(n, 0, "a", "a"); },
      [&] { return rfsym_replaceExpression(n, 0, "a", "b", "a", buf, 8); },
      [&] { return rfsym_getSymbolDependency(n, 0, "a", buf, 7, &i); },
      [&] { return rfsym_reduceExpression(n, 0, "1", buf, 8); },
      [&] { return rfsym_FreqFunction(n, userFrequency, nullptr); },
      [&] { return rfsym_TraceFunction(n, nullptr, nullptr); },
  };
  for (std::size_t k = 0; k < std::size(calls); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(calls[k](), RFSYM_MISUSE);
  }
  EXPECT_EQ(defaultEngine().error.last, 0) << "no engine took the misuse";
  for (const auto& slot : defaultEngine().sets.slots) EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace rfsym::testing
