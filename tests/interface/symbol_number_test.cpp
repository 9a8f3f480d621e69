// An exact value for a symbol: the number written so that the value and the
// stored text both read back as the very double given, the line's comment
// kept, and every refusal with its status.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "rfsym.h"

namespace rfsym::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::uint64_t bitsOf(double x) {
  std::uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

class SymbolNumber : public ::testing::Test {
 protected:
  void SetUp() override {
    e = rfsym_engine_new();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(rfsym_newSymbols(e, &set), RFSYM_OK);
    for (auto [name, expression] : {std::pair{"first", "1"}, {"W", "3 ; strip width, mm"},
                                    {"copy", "W"}, {"twice", "copy*2"}})
      ASSERT_EQ(rfsym_addSymbol(e, set, name, expression), RFSYM_OK) << name;
    ASSERT_EQ(rfsym_firstCurrentSymbol(e, set), RFSYM_OK);
  }
  void TearDown() override { rfsym_engine_free(e); }

  double value(const char* name) {
    double v = kNaN;
    EXPECT_EQ(rfsym_getSymbolValue(e, set, name, &v), RFSYM_OK) << name;
    return v;
  }
  std::string expression(const char* name) {
    char buffer[2048];
    EXPECT_EQ(rfsym_getSymbolExpression(e, set, name, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  int lastCode() { return rfsym_getLastErrorMsg(e, nullptr, 0); }
  void clearLastError() {
    char buffer[1];
    rfsym_getLastErrorMsg(e, buffer, 1);
  }
  std::string errorSymbol() {
    char buffer[64];
    EXPECT_EQ(rfsym_errorSymbol(e, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  std::string currentName() {
    char buffer[64];
    EXPECT_EQ(rfsym_getCurrentSymbolName(e, set, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  void expectUntouched() {
    EXPECT_EQ(expression("W"), "3; strip width, mm");
    EXPECT_EQ(value("W"), 3.0);
    EXPECT_EQ(value("twice"), 6.0);
  }

  rfsym_engine* e = nullptr;
  int set = -1;
};

// Doubles that a 15-digit text would change: each is held bit for bit, by
// the value, by the stored text read again, and by what uses the symbol.
TEST_F(SymbolNumber, TheValueAndItsTextReadBackBitExact) {
  struct Case {
    const char* what;
    double value;
  };
  const Case cases[] = {
      {"0.1+0.2", 0.1 + 0.2},
      {"1/3", 1.0 / 3.0},
      {"-2/3", -2.0 / 3.0},
      {"2^-1074", std::numeric_limits<double>::denorm_min()},
      {"the smallest normal", std::numeric_limits<double>::min()},
      {"the largest double", std::numeric_limits<double>::max()},
      {"1e23 rounded", 1e23},
      {"2^53+2", 9007199254740994.0},
      {"-0", -0.0},  // held as 0: no expression gives a negative zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double held = c.value == 0.0 ? 0.0 : c.value;
    clearLastError();
    ASSERT_EQ(rfsym_setSymbolNumber(e, set, "W", c.value), RFSYM_OK);
    EXPECT_EQ(lastCode(), 0);
    EXPECT_EQ(bitsOf(value("W")), bitsOf(held));
    EXPECT_EQ(bitsOf(value("copy")), bitsOf(held));

    std::string text = expression("W");
    std::size_t semicolon = text.find(';');
    ASSERT_NE(semicolon, std::string::npos) << text;
    EXPECT_EQ(text.substr(semicolon), "; strip width, mm");
    std::string number = text.substr(0, semicolon);
    double parsed = kNaN;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    EXPECT_TRUE(ec == std::errc() && end == number.data() + number.size()) << number;
    EXPECT_EQ(bitsOf(parsed), bitsOf(held)) << number;
    double evaluated = kNaN;  // the engine's own reading of the stored text
    ASSERT_EQ(rfsym_calculateExpression(e, set, number.c_str(), &evaluated), RFSYM_OK) << number;
    EXPECT_EQ(bitsOf(evaluated), bitsOf(held)) << number;

    // The set reads as it was written.
    ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
    EXPECT_EQ(bitsOf(value("W")), bitsOf(held));
  }
}

TEST_F(SymbolNumber, AnExpressionGivesWayToTheNumberAndTheCurrentSymbolStays) {
  ASSERT_EQ(rfsym_setSymbolNumber(e, set, "copy", 0.1 + 0.2), RFSYM_OK);
  EXPECT_EQ(lastCode(), 0);
  EXPECT_EQ(expression("copy"), "0.30000000000000004");
  EXPECT_EQ(value("twice"), (0.1 + 0.2) * 2);
  EXPECT_EQ(currentName(), "first");

  // A long comment is cut at the longest expression, not refused.
  std::string comment(1020, 'c');
  ASSERT_EQ(rfsym_setSymbolExpression(e, set, "copy", ("W;" + comment).c_str()), RFSYM_OK);
  ASSERT_EQ(lastCode(), 0);
  ASSERT_EQ(rfsym_setSymbolNumber(e, set, "copy", 1.0 / 3.0), RFSYM_OK);
  EXPECT_EQ(lastCode(), 0);
  std::string kept = expression("copy");
  EXPECT_EQ(kept.size(), 1023u);
  EXPECT_EQ(kept.substr(0, 19), "0.3333333333333333;");
  EXPECT_EQ(value("copy"), 1.0 / 3.0);
}

// As for setSymbolValue: a value that breaks a later symbol is undone and
// reported in the last error only.
TEST_F(SymbolNumber, AValueThatBreaksALaterSymbolIsUndone) {
  ASSERT_EQ(rfsym_addSymbol(e, set, "inverse", "1/W"), RFSYM_OK);
  clearLastError();
  EXPECT_EQ(rfsym_setSymbolNumber(e, set, "W", 0.0), RFSYM_OK);
  EXPECT_EQ(lastCode(), RFSYM_ERR_DIVISION_BY_ZERO);
  EXPECT_EQ(expression("W"), "3; strip width, mm");
  EXPECT_EQ(value("W"), 3.0);
}

TEST_F(SymbolNumber, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    rfsym_engine* engine;
    int set;
    const char* name;
    double value;
    int status;
    int code;  // the last error afterwards; -1 when it is left as it was
  };
  rfsym_engine* const engine = e;
  const int open = set;
  const Case cases[] = {
      {"NaN", engine, open, "W", kNaN, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE},
      {"+inf", engine, open, "W", kInf, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE},
      {"-inf", engine, open, "W", -kInf, RFSYM_FAILED, RFSYM_ERR_OUT_OF_RANGE},
      {"unknown name", engine, open, "nosuch", 1.5, RFSYM_NO_SYMBOL, -1},
      {"unknown name, NaN", engine, open, "nosuch", kNaN, RFSYM_NO_SYMBOL, -1},
      {"null name", engine, open, nullptr, 1.5, RFSYM_MISUSE, -1},
      {"set not open", engine, 200, "W", 1.5, RFSYM_BAD_SET, -1},
      {"null engine", nullptr, open, "W", 1.5, RFSYM_MISUSE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failure left in the last error shows whether the call touched it.
    double ignored = 0;
    ASSERT_EQ(rfsym_calculateExpression(e, set, "1/0", &ignored), RFSYM_FAILED);
    EXPECT_EQ(rfsym_setSymbolNumber(c.engine, c.set, c.name, c.value), c.status);
    int code = lastCode();
    EXPECT_EQ(code, c.code < 0 ? RFSYM_ERR_DIVISION_BY_ZERO : c.code);
    if (c.code == RFSYM_ERR_OUT_OF_RANGE) {
      EXPECT_EQ(errorSymbol(), "W");
    }
    expectUntouched();
    EXPECT_EQ(currentName(), "first");
  }
}

// Inside the frequency callback the set is what an evaluation stands on.
struct Inside {
  rfsym_engine* e = nullptr;
  int set = -1;
  int status = -1;
  int code = -1;
  static double frequency(void* user) {
    auto* self = static_cast<Inside*>(user);
    if (self->status < 0) {
      self->status = rfsym_setSymbolNumber(self->e, self->set, "W", 2.5);
      self->code = rfsym_getLastErrorMsg(self->e, nullptr, 0);
    }
    return 1.0;
  }
};

TEST_F(SymbolNumber, ACallInsideTheFrequencyCallbackIsRefusedWith27) {
  Inside inside{e, set};
  ASSERT_EQ(rfsym_FreqFunction(e, &Inside::frequency, &inside), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "f", "FREQ()*W"), RFSYM_OK);
  EXPECT_EQ(inside.status, RFSYM_FAILED);
  EXPECT_EQ(inside.code, RFSYM_ERR_DURING_EVALUATION);
  expectUntouched();
  EXPECT_EQ(value("f"), 3.0);
}

}  // namespace
}  // namespace rfsym::testing
