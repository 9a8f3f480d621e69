// rfsym_recalculateChanged: after a change, only the changed symbols and
// what uses them are evaluated, with the values a full recalculation gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rfsym.h"

namespace {

struct Host {
  int calls = 0;
  double frequency = 2.0;
};

double answer(void* user) {
  Host* h = static_cast<Host*>(user);
  ++h->calls;
  return h->frequency;
}

class RecalculateChanged : public ::testing::Test {
 protected:
  void SetUp() override {
    e_ = rfsym_engine_new();
    ASSERT_NE(e_, nullptr);
    ASSERT_EQ(rfsym_FreqFunction(e_, answer, &host_), RFSYM_OK);
    ASSERT_EQ(rfsym_newSymbols(e_, &set_), RFSYM_OK);
  }
  void TearDown() override { rfsym_engine_free(e_); }

  void define(const char* name, const char* expression) {
    ASSERT_EQ(rfsym_addSymbol(e_, set_, name, expression), RFSYM_OK) << name;
    ASSERT_EQ(lastError(), 0) << name << "=" << expression;
  }
  int lastError() {
    char buffer[256];
    return rfsym_getLastErrorMsg(e_, buffer, sizeof buffer);
  }
  double value(const char* name) {
    double v = -1;
    EXPECT_EQ(rfsym_getSymbolValue(e_, set_, name, &v), RFSYM_OK) << name;
    return v;
  }
  // {evaluated, frequency callbacks} of one call.
  std::pair<int, int> changed() {
    int evaluated = -1;
    host_.calls = 0;
    EXPECT_EQ(rfsym_recalculateChanged(e_, set_, &evaluated), RFSYM_OK);
    return {evaluated, host_.calls};
  }
  // p=1, q=2, fa=p*FREQ(), b=q+1, c=b*2, d=fa+c, k=q*3
  void model() {
    define("p", "1");
    define("q", "2");
    define("fa", "p*FREQ()");
    define("b", "q+1");
    define("c", "b*2");
    define("d", "fa+c");
    define("k", "q*3");
  }

  rfsym_engine* e_ = nullptr;
  int set_ = -1;
  Host host_;
};

using Counts = std::pair<int, int>;

TEST_F(RecalculateChanged, AChangeEvaluatesExactlyItsDependants) {
  struct Case {
    const char* name;
    const char* expression;
    Counts counts;  // symbols evaluated, frequency callbacks
    double d, k;    // values afterwards
  };
  const Case cases[] = {
      {"p", "5", {3, 1}, 5 * 2.0 + 6, 6},   // p, fa, d
      {"q", "4", {5, 0}, 2.0 + 10, 12},     // q, b, c, d, k
      {"k", "7", {1, 0}, 2.0 + 6, 7},       // k alone
      {"c", "b*3", {2, 0}, 2.0 + 9, 6},     // c, d
      {"p", "1", {0, 0}, 2.0 + 6, 6},       // the same text: nothing changed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.expression);
    ASSERT_EQ(rfsym_clearSymbols(e_, set_), RFSYM_OK);
    model();
    EXPECT_EQ(changed(), Counts(7, 1)) << "the first call evaluates every symbol";
    EXPECT_EQ(changed(), Counts(0, 0));
    ASSERT_EQ(rfsym_setSymbolExpression(e_, set_, c.name, c.expression), RFSYM_OK);
    host_.frequency = 3.0;  // what the changed symbols' dependants that ask now read
    EXPECT_EQ(changed(), c.counts);
    host_.frequency = 2.0;
    EXPECT_EQ(changed(), Counts(0, 0));
    // The symbols asked for a frequency read 3 only where they were evaluated.
    const double fa = c.counts.second ? value("p") * 3.0 : value("p") * 2.0;
    EXPECT_EQ(value("fa"), fa);
    EXPECT_EQ(value("d"), c.counts.second ? fa + value("c") : c.d);
    EXPECT_EQ(value("k"), c.k);
  }
}

TEST_F(RecalculateChanged, ASetValueAndARedefinitionThatChangesTheGraph) {
  model();
  changed();
  ASSERT_EQ(rfsym_setSymbolValue(e_, set_, "p", 0.5), RFSYM_OK);
  EXPECT_EQ(changed(), Counts(3, 1));
  // d no longer uses fa: a change of p now reaches fa alone.
  ASSERT_EQ(rfsym_setSymbolExpression(e_, set_, "d", "b+c"), RFSYM_OK);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(changed(), Counts(1, 0));
  ASSERT_EQ(rfsym_setSymbolValue(e_, set_, "p", 4), RFSYM_OK);
  EXPECT_EQ(changed(), Counts(2, 1));
  EXPECT_EQ(value("fa"), 8.0);
  EXPECT_EQ(value("d"), 9.0);
  // And a change of q reaches d through b and c as before.
  ASSERT_EQ(rfsym_setSymbolValue(e_, set_, "q", 1), RFSYM_OK);
  EXPECT_EQ(changed(), Counts(5, 0));
  EXPECT_EQ(value("d"), 2.0 + 4.0);
}

TEST_F(RecalculateChanged, ARedefinitionThatWouldCloseACycleChangesNothing) {
  define("a", "1");
  define("b", "a+1");
  define("c", "b+a");
  EXPECT_EQ(changed(), Counts(3, 0));
  // a=c+1 would close a cycle: c stands after a, so the redefinition is
  // undone, and neither the set nor its graph changed.
  ASSERT_EQ(rfsym_setSymbolExpression(e_, set_, "a", "c+1"), RFSYM_OK);
  EXPECT_NE(lastError(), 0);
  EXPECT_EQ(changed(), Counts(0, 0));
  ASSERT_EQ(rfsym_setSymbolValue(e_, set_, "b", 7), RFSYM_OK);
  EXPECT_EQ(changed(), Counts(2, 0)) << "b and c";
  EXPECT_EQ(value("c"), 8.0);
}

TEST_F(RecalculateChanged, AFailureStopsAndTheNextCallEvaluatesEverySymbol) {
  define("x", "3");
  define("y", "1/(FREQ()-x)");
  define("z", "y+1");
  define("w", "5");
  changed();
  ASSERT_EQ(rfsym_setSymbolExpression(e_, set_, "x", "1"), RFSYM_OK);  // y = 1 at 2
  host_.frequency = 1.0;  // y divides by zero when it is evaluated again
  int evaluated = -1;
  ASSERT_EQ(rfsym_recalculateChanged(e_, set_, &evaluated), RFSYM_OK);
  EXPECT_EQ(evaluated, 2) << "x, then y, which fails";
  EXPECT_NE(lastError(), 0) << "the failure is in the last error";
  EXPECT_EQ(value("y"), 0.0);
  EXPECT_EQ(value("z"), 2.0) << "z was not reached";
  host_.frequency = 3.0;
  EXPECT_EQ(changed(), Counts(4, 1)) << "after a failure every symbol is evaluated";
  EXPECT_EQ(value("z"), 1.0 / 2.0 + 1);
  EXPECT_EQ(changed(), Counts(0, 0));
}

// The count held against the dependants the text services list (direct
// uses, by whole names), closed over by hand, on random chains and random
// changes: a value set, or an expression over other earlier symbols.
TEST_F(RecalculateChanged, TheCountIsTheClosureOfTheListedDependants) {
  std::mt19937 random(7);
  const int n = 60;
  auto name = [](int i) { return "x" + std::to_string(i); };
  auto expression = [&](int i, int salt) {
    std::string text = std::to_string(salt);
    if (random() % 4 == 0) text += "+FREQ()";
    for (unsigned k = random() % 4; i > 0 && k > 0; --k) text += "+" + name(static_cast<int>(random() % i));
    return text;
  };
  for (int i = 0; i < n; ++i) define(name(i).c_str(), expression(i, i).c_str());
  changed();
  for (int round = 0; round < 150; ++round) {
    const int k = static_cast<int>(random() % n);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + name(k));
    if (round % 2)
      ASSERT_EQ(rfsym_setSymbolValue(e_, set_, name(k).c_str(), 1000.5 + round), RFSYM_OK);
    else
      ASSERT_EQ(rfsym_setSymbolExpression(e_, set_, name(k).c_str(),
                                          expression(k, 1000 + round).c_str()), RFSYM_OK);
    ASSERT_EQ(lastError(), 0);
    std::set<std::string> reached{name(k)};
    std::vector<std::string> queue{name(k)};
    while (!queue.empty()) {
      std::string from = queue.back();
      queue.pop_back();
      char buffer[4096];
      int count = 0;
      ASSERT_EQ(rfsym_getSymbolDependency(e_, set_, from.c_str(), buffer, sizeof buffer - 1, &count),
                RFSYM_OK);
      ASSERT_GE(count, 0);
      std::string list = buffer;
      for (std::size_t at = 0; count > 0 && at <= list.size();) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        std::string user = list.substr(at, comma - at);
        if (reached.insert(user).second) queue.push_back(user);
        at = comma + 1;
      }
    }
    EXPECT_EQ(changed().first, static_cast<int>(reached.size()));
  }
}

TEST_F(RecalculateChanged, ArgumentsAreChecked) {
  int evaluated = -1;
  EXPECT_EQ(rfsym_recalculateChanged(nullptr, set_, &evaluated), RFSYM_MISUSE);
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(rfsym_recalculateChanged(e_, set_ + 7, &evaluated), RFSYM_BAD_SET);
  define("x", "2");
  EXPECT_EQ(rfsym_recalculateChanged(e_, set_, nullptr), RFSYM_OK);
  EXPECT_EQ(value("x"), 2.0);
}

}  // namespace
