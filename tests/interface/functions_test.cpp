// Functions a host registers: every evaluation path calls them, a change of
// the registration reaches every kept program, and a failure of the host's
// callback fails the evaluation with the function named and its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "rfsym.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {
namespace {

// A callback's state: how often it ran and what it gives.
struct Host {
  int calls = 0;
  double scale = 2.0;
  double failAt = NAN;           // fails for this first argument
  bool throwInstead = false;     // throws a C++ exception where it fails
  rfsym_engine* engine = nullptr;  // for the callbacks that call back in
  int innerStatus = -1;
  int innerError = -1;
  double innerValue = 0.0;
};

int scaled(void* user, const double* args, int count, double* result) {
  auto* h = static_cast<Host*>(user);
  ++h->calls;
  if (args[0] == h->failAt) {
    if (h->throwInstead) throw std::runtime_error("thrown for " + std::to_string(args[0]));
    rfsym_functionError("x must not be 3");
    return 1;
  }
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += args[i];
  *result = h->scale * sum;
  return 0;
}

int negated(void*, const double* args, int, double* result) {
  *result = -args[0];
  return 0;
}

class Functions : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    e = rfsym_engine_new();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(rfsym_newSymbols(e, &set), RFSYM_OK);
    host.engine = e;
  }
  void TearDown() override {
    rfsym_engine_free(e);
    EngineTest::TearDown();
  }
  int define(const char* name, int least = 1, int most = 1, int flags = RFSYM_FUNCTION_PURE) {
    return rfsym_defineFunction(e, name, least, most, scaled, &host, flags);
  }
  double calc(const char* text, int expected = RFSYM_OK) {
    double v = -999.0;
    EXPECT_EQ(rfsym_calculateExpression(e, set, text, &v), expected) << text;
    return v;
  }
  double symbol(const char* name) {
    double v = -999.0;
    EXPECT_EQ(rfsym_getSymbolValue(e, set, name, &v), RFSYM_OK) << name;
    return v;
  }
  std::string reason(int code) {
    char buffer[256];
    EXPECT_EQ(rfsym_errorReason(e, code, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  int lastError(std::string* message = nullptr) {
    char buffer[256];
    int code = rfsym_getLastErrorMsg(e, buffer, sizeof buffer);
    if (message) *message = buffer;
    return code;
  }
  rfsym_engine* e = nullptr;
  int set = -1;
  Host host;
};

// A text evaluated often enough runs from its kept program: every case is
// asked as a one-shot text and again after the cache has kept it.
constexpr int kRepeats = 6;

TEST_F(Functions, EveryEvaluationPathCallsThem) {
  ASSERT_EQ(define("Twice", 1, 3), RFSYM_OK);
  for (int i = 0; i < kRepeats; ++i) {
    EXPECT_EQ(calc("twice(2)"), 4.0) << "names are matched without regard to case";
    EXPECT_EQ(calc("1+TWICE(1,2,3)*2"), 25.0);
    EXPECT_EQ(calc("TWICE(SIN(0)+1)^2"), 4.0);
  }
  ASSERT_EQ(rfsym_addSymbol(e, set, "w", "3"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "z", "Twice(w, 1)"), RFSYM_OK);
  EXPECT_EQ(symbol("z"), 8.0);
  ASSERT_EQ(rfsym_setSymbolValue(e, set, "w", 5.0), RFSYM_OK);
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(symbol("z"), 12.0) << "recalculation";
  double v = 0.0;
  ASSERT_EQ(rfsym_evaluateExpression(e, set, "TWICE(p)", "p", 7.0, &v), RFSYM_OK);
  EXPECT_EQ(v, 14.0);

  int type = -1;
  ASSERT_EQ(rfsym_typeExpression(e, set, "TWICE(2)", &type), RFSYM_OK);
  EXPECT_EQ(type, 2) << "a call types as a built-in's call";
  ASSERT_EQ(rfsym_typeExpression(e, set, "OTHER(2)", &type), RFSYM_OK);
  EXPECT_EQ(type, 3) << "an unregistered name is a name";
}

TEST_F(Functions, ChangesReachKeptProgramsAndSymbols) {
  ASSERT_EQ(rfsym_addSymbol(e, set, "a", "F(2)"), RFSYM_OK);
  EXPECT_EQ(lastError(), RFSYM_ERR_UNKNOWN_FUNCTION) << "not registered yet";
  for (int i = 0; i < kRepeats; ++i) EXPECT_EQ(calc("F(3)+1"), 1.0);

  ASSERT_EQ(define("F"), RFSYM_OK);
  EXPECT_EQ(calc("F(3)+1"), 7.0) << "a kept text that called an unknown F";
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(symbol("a"), 4.0);
  for (int i = 0; i < kRepeats; ++i) EXPECT_EQ(calc("F(3)+1"), 7.0);

  // Compiled while F is registered, run from kept programs, settled.
  ASSERT_EQ(rfsym_addSymbol(e, set, "b", "F(a)"), RFSYM_OK);
  for (int i = 0; i < kRepeats; ++i) {
    EXPECT_EQ(calc("F(4)"), 8.0);
    ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  }
  EXPECT_EQ(symbol("b"), 8.0);

  ASSERT_EQ(rfsym_defineFunction(e, "f", 1, 1, negated, nullptr, RFSYM_FUNCTION_PURE), RFSYM_OK);
  EXPECT_EQ(calc("F(4)"), -4.0) << "replaced";
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(symbol("a"), -2.0) << "a settled set recalculates what calls it";
  EXPECT_EQ(symbol("b"), 2.0);

  ASSERT_EQ(rfsym_removeFunction(e, "F"), RFSYM_OK);
  EXPECT_EQ(rfsym_removeFunction(e, "F"), RFSYM_NO);
  EXPECT_EQ(calc("F(4)"), 0.0) << "removed: an unknown function again";
  EXPECT_EQ(lastError(), RFSYM_ERR_UNKNOWN_FUNCTION);
  calc("F(4)");
  EXPECT_EQ(reason(RFSYM_ERR_UNKNOWN_FUNCTION), "unknown function F, taken as 0");
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(symbol("a"), 0.0);
  EXPECT_EQ(symbol("b"), 0.0);
}

TEST_F(Functions, AFunctionThatIsNotPureIsCalledAtEveryRecalculation) {
  ASSERT_EQ(define("G", 1, 1, 0), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "x", "1"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "y", "G(x)"), RFSYM_OK);
  for (int i = 0; i < 4; ++i) {
    host.scale = i;
    ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
    EXPECT_EQ(symbol("y"), static_cast<double>(i)) << "pass " << i;
  }
}

TEST_F(Functions, RegistrationChecksWhatItIsGiven) {
  struct Case {
    const char* name;
    int least, most, flags, status, error;
  };
  const Case cases[] = {
      {"SIN", 1, 1, 0, RFSYM_FAILED, RFSYM_ERR_BUILTIN_NAME},
      {"freqtab", 1, 2, 0, RFSYM_FAILED, RFSYM_ERR_BUILTIN_NAME},
      {"1x", 1, 1, 0, RFSYM_FAILED, RFSYM_ERR_NAME},
      {"a+b", 1, 1, 0, RFSYM_FAILED, RFSYM_ERR_NAME},
      {"", 1, 1, 0, RFSYM_FAILED, RFSYM_ERR_NAME},
      {"ok", 2, 1, 0, RFSYM_MISUSE, 0},
      {"ok", -1, 1, 0, RFSYM_MISUSE, 0},
      {"ok", 1, 18, 0, RFSYM_MISUSE, 0},
      {"ok", 0, 2, 0, RFSYM_MISUSE, 0},
      {"ok", 1, 1, 2, RFSYM_MISUSE, 0},
      {"ok_2", 0, 0, 0, RFSYM_OK, 0},
      {"ok", 1, 17, RFSYM_FUNCTION_PURE, RFSYM_OK, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(define(c.name, c.least, c.most, c.flags), c.status) << c.name << " " << c.least;
    if (c.status == RFSYM_FAILED) {
      EXPECT_EQ(lastError(), c.error) << c.name;
    }
  }
  EXPECT_EQ(rfsym_defineFunction(nullptr, "f", 1, 1, scaled, &host, 0), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_defineFunction(e, nullptr, 1, 1, scaled, &host, 0), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_defineFunction(e, "f", 1, 1, nullptr, &host, 0), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_removeFunction(e, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_useFunctions(e, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_useFunctions(e, "nonesuch"), RFSYM_NO);
  rfsym_builtin_info info{};
  ASSERT_EQ(rfsym_functionInfo(e, "OK", &info), RFSYM_OK);
  EXPECT_STREQ(info.name, "OK");
  EXPECT_EQ(info.minArguments, 1);
  EXPECT_EQ(info.maxArguments, 17);
  for (int i = 0; i < 40; ++i)  // more rows: the name handed out stays where it is
    ASSERT_EQ(define(("more" + std::to_string(i)).c_str()), RFSYM_OK);
  EXPECT_STREQ(info.name, "OK");
  EXPECT_EQ(rfsym_functionInfo(e, "sin", &info), RFSYM_NO_SYMBOL) << "built-ins have theirs";
  EXPECT_EQ(rfsym_functionInfo(e, "ok", nullptr), RFSYM_MISUSE);
  EXPECT_EQ(calc("ok_2()"), 0.0) << "no arguments: the sum of none";
  EXPECT_EQ(calc("ok(1,2)"), 6.0);
}

TEST_F(Functions, AFailureNamesTheFunctionAndGivesItsReason) {
  ASSERT_EQ(define("Lossy"), RFSYM_OK);
  host.failAt = 3.0;
  for (int i = 0; i < kRepeats; ++i) {
    host.calls = 0;
    calc("1+LOSSY(2)*LOSSY(3)", RFSYM_FAILED);
    EXPECT_EQ(host.calls, 2) << "run " << i << ": each call made once, the failing one too";
    int offset = -1;
    ASSERT_EQ(rfsym_errorPosition(e, &offset), RFSYM_OK);
    EXPECT_EQ(offset, 11) << "placed at the call that failed";
    EXPECT_EQ(reason(RFSYM_ERR_FUNCTION_FAILED), "x must not be 3");
    std::string message;
    EXPECT_EQ(lastError(&message), RFSYM_ERR_FUNCTION_FAILED);
    EXPECT_EQ(message, "Function 'LOSSY' failed");
  }
  ASSERT_EQ(rfsym_addSymbol(e, set, "k", "2"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "m", "Lossy(k)"), RFSYM_OK);
  ASSERT_EQ(rfsym_setSymbolValue(e, set, "k", 3.0), RFSYM_OK);
  EXPECT_EQ(lastError(), RFSYM_ERR_FUNCTION_FAILED) << "the recalculation after it fails";
  EXPECT_EQ(symbol("k"), 2.0) << "and the change is undone";

  host.throwInstead = true;
  for (int i = 0; i < kRepeats; ++i) {
    calc("Lossy(3)", RFSYM_FAILED);
    EXPECT_EQ(reason(RFSYM_ERR_FUNCTION_FAILED), "thrown for 3.000000");
    EXPECT_EQ(lastError(), RFSYM_ERR_FUNCTION_FAILED) << "an exception fails it the same way";
  }
}

TEST_F(Functions, ACallWithTheWrongCountFailsWithoutCallingIt) {
  ASSERT_EQ(define("Two", 2, 2), RFSYM_OK);
  for (int i = 0; i < kRepeats; ++i) {
    calc("Two(1)", RFSYM_FAILED);
    EXPECT_EQ(reason(RFSYM_ERR_FUNCTION_FAILED), "takes 2 arguments, 1 given");
    calc("Two(1,2,3)", RFSYM_FAILED);
    EXPECT_EQ(reason(RFSYM_ERR_FUNCTION_FAILED), "takes 2 arguments, 3 given");
  }
  EXPECT_EQ(host.calls, 0);
}

// A run of a kept program that gives up is read again by the interpreter,
// which takes the results of the calls made before it gave up instead of
// calling again; a call after which the run cannot give up keeps nothing.
TEST_F(Functions, ARunThatGivesUpCallsEachFunctionOnce) {
  ASSERT_EQ(define("F"), RFSYM_OK);
  ASSERT_EQ(define("G", 1, 3), RFSYM_OK);
  struct Case {
    const char* text;
    int calls;  // the calls of one evaluation
  };
  const Case cases[] = {
      {"F(1)/0", 1},             // gives up after the call
      {"F(1)/0+F(2)", 2},        // the last call is made by the interpreter alone
      {"F(F(1))/(F(2)-4)", 3},   // nested, and the divisor a call's result
      {"F(-1)^0.5", 1},          // a power the program leaves to the interpreter
      {"G(1,2)+F(1)/0", 2},      // more than one argument
      {"F(1)+F(3)+F(4)", 2},     // the second fails: the interpreter does not call it again
  };
  host.failAt = 3.0;
  for (const Case& c : cases) {
    for (int i = 0; i < kRepeats; ++i) {
      host.calls = 0;
      double v = 0.0;
      rfsym_calculateExpression(e, set, c.text, &v);
      EXPECT_EQ(host.calls, c.calls) << c.text << ", run " << i;
    }
  }
}

// A callback's exception leaves the engine outside the callback: a change
// made after it is taken.
TEST_F(Functions, AnExceptionLeavesTheEngineOutsideTheCallback) {
  ASSERT_EQ(define("F"), RFSYM_OK);
  host.failAt = 3.0;
  host.throwInstead = true;
  for (int i = 0; i < kRepeats; ++i) {
    calc("F(3)", RFSYM_FAILED);
    const std::string name = "after" + std::to_string(i);
    EXPECT_EQ(rfsym_addSymbol(e, set, name.c_str(), "1"), RFSYM_OK) << "run " << i;
  }
}

int readsBack(void* user, const double* args, int, double* result) {
  auto* h = static_cast<Host*>(user);
  double inner = 0.0;
  h->innerStatus = rfsym_calculateExpression(h->engine, 0, "base*10", &inner);
  h->innerValue = inner;
  *result = inner + args[0];
  return 0;
}

int readsLater(void* user, const double* args, int, double* result) {
  auto* h = static_cast<Host*>(user);
  double inner = 0.0;
  h->innerStatus = rfsym_calculateExpression(h->engine, 0, "late_base*10", &inner);
  *result = h->innerStatus == RFSYM_OK ? inner + args[0] : 0.0;
  return 0;
}

int changesSet(void* user, const double*, int, double* result) {
  auto* h = static_cast<Host*>(user);
  h->innerStatus = rfsym_addSymbol(h->engine, 0, "late", "1");
  char buffer[128];
  h->innerError = rfsym_getLastErrorMsg(h->engine, buffer, sizeof buffer);
  h->calls += rfsym_defineFunction(h->engine, "Other", 1, 1, scaled, h, 0) == RFSYM_FAILED;
  *result = 1.0;
  return 0;
}

TEST_F(Functions, ACallbackMayReadItsEngineButNotChangeIt) {
  ASSERT_EQ(rfsym_addSymbol(e, set, "base", "4"), RFSYM_OK);
  ASSERT_EQ(rfsym_defineFunction(e, "Back", 1, 1, readsBack, &host, 0), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "r", "Back(1)"), RFSYM_OK);
  EXPECT_EQ(host.innerStatus, RFSYM_OK);
  EXPECT_EQ(symbol("r"), 41.0);

  // Inside a recalculation the callback sees the set whole: "late_base",
  // after the symbol being recalculated, too.
  ASSERT_EQ(rfsym_defineFunction(e, "Later", 1, 1, readsLater, &host, 0), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "q", "Later(1)"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "late_base", "5"), RFSYM_OK);
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(host.innerStatus, RFSYM_OK);
  EXPECT_EQ(symbol("q"), 51.0);

  ASSERT_EQ(rfsym_defineFunction(e, "Change", 1, 1, changesSet, &host, 0), RFSYM_OK);
  EXPECT_EQ(calc("Change(1)"), 1.0);
  EXPECT_EQ(host.innerStatus, RFSYM_FAILED);
  EXPECT_EQ(host.innerError, RFSYM_ERR_DURING_EVALUATION);
  EXPECT_EQ(host.calls, 1) << "registering inside a callback is refused too";
  double v = 0.0;
  EXPECT_EQ(rfsym_getSymbolValue(e, set, "late", &v), RFSYM_NO_SYMBOL);
}

TEST_F(Functions, TheRfLibraryIsOptIn) {
  for (int i = 0; i < kRepeats; ++i) EXPECT_EQ(calc("SQR(3)"), 0.0);
  EXPECT_EQ(reason(RFSYM_ERR_UNKNOWN_FUNCTION),
            "unknown function SQR, taken as 0; SQR is in the rf function library");
  ASSERT_EQ(rfsym_useFunctions(e, "RF"), RFSYM_OK);
  EXPECT_EQ(calc("SQR(3)"), 9.0);
  calc("DB20(0)", RFSYM_FAILED);
  EXPECT_EQ(lastError(), RFSYM_ERR_FUNCTION_FAILED);
  calc("DB20(-1)", RFSYM_FAILED);
  EXPECT_EQ(reason(RFSYM_ERR_FUNCTION_FAILED), "v must be > 0");
}

TEST_F(Functions, TheDefaultEngineTakesThemForThePlainExports) {
  ASSERT_EQ(rfsym_defineFunction(rfsym_defaultEngine(), "Twice", 1, 1, scaled, &host, 0),
            RFSYM_OK);
  double v = 0.0;
  ASSERT_EQ(calculateExpression(-1, "Twice(21)", &v), RFSYM_OK);
  EXPECT_EQ(v, 42.0);
  EXPECT_EQ(rfsym_calculateExpression(e, set, "Twice(21)", &v), RFSYM_OK);
  EXPECT_EQ(v, 0.0) << "another engine has functions of its own";
}

}  // namespace
}  // namespace rfsym::testing
