// A set to evaluate against, symbols put straight into its list, and the
// outcome of one evaluation in one comparable record.
#pragma once

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/engine_fixture.h"
#include "symbols/symbol_list.h"
#include "symbols/symbols.h"

namespace rfsym::testing {

struct Outcome {
  int status;
  double value;
  int error;  // the last error after the call; cleared before it
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{status " << o.status << ", value " << o.value << ", error " << o.error << "}";
}

// Values compare exactly unless the case gives a tolerance; NaN equals NaN.
inline bool sameValue(double expected, double actual, double tolerance = 0.0) {
  if (std::isnan(expected)) return std::isnan(actual);
  if (expected == actual) return true;
  return std::fabs(expected - actual) <= tolerance * std::fabs(expected);
}

// One row of a table: the text, the status, the value (0 after a failure)
// and the last error the evaluation leaves.
struct Case {
  std::string text;
  int status;
  double value;
  int error;
  double tolerance = 0.0;  // relative
};

// A text as a trace shows it: long ones cut.
inline std::string shown(const std::string& text) {
  if (text.size() <= 60) return text;
  return text.substr(0, 40) + "... (" + std::to_string(text.size()) + " characters)";
}

class ExpressionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(newSymbols(&set_), 0);
  }

  // Appends a symbol with a value to the set's list.
  void define(const std::string& name, double value) {
    Engine& e = defaultEngine();
    symbols::SymbolList& list = e.list();
    symbols::Symbol* current = list.current;
    symbols::Symbol* s = symbols::newSymbolRecord();
    symbols::linkSymbol(e, nullptr, s, true);  // keeps the list's name index in step
    symbols::renameSymbol(e, s, name);
    s->expression = "0";
    s->hasExpression = true;
    s->value = value;
    list.current = current ? current : s;
  }

  // One evaluation through the export, with the last error cleared first.
  Outcome calc(const std::string& text) {
    defaultEngine().error.set(0);
    double value = -12345.0;
    int status = calculateExpression(set_, text.c_str(), &value);
    return {status, value, lastError()};
  }

  void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE("text: " + shown(c.text));
      Outcome o = calc(c.text);
      EXPECT_EQ(o.status, c.status) << o;
      EXPECT_EQ(o.error, c.error) << o;
      EXPECT_TRUE(sameValue(c.value, o.value, c.tolerance)) << o << " expected value " << c.value;
    }
  }

  int set_ = -1;
};

}  // namespace rfsym::testing
