// The text service exports: argument checks, set selection, buffer rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "rfsym.h"
#include "support/engine_fixture.h"
#include "support/interfaces.h"
#include "symbols/list_support.h"

namespace {

constexpr char kUnwritten = '#';

class TextExportsTest : public rfsym::testing::InterfaceTest {
 protected:
  void SetUp() override {
    InterfaceTest::SetUp();
    ASSERT_EQ(newSymbols(&set_), RFSYM_OK);
  }

  // Appends a symbol to the current set's list without evaluating it: the
  // dependency list reads names and texts only.
  void link(const char* name, const char* expression) {
    rfsym::testing::appendRaw(engineUnderTest(), name, expression);
  }

  // A buffer of size bytes, each one kUnwritten.
  std::vector<char> buffer(std::size_t size) {
    return std::vector<char>(size, kUnwritten);
  }

  int set_ = -1;
};

TEST_P(TextExportsTest, EvaluateRefusesBadSetBeforeBlankText) {
  double result = 42;
  EXPECT_EQ(evaluateExpression(set_ + 1, "1", "a", 1, &result), RFSYM_BAD_SET);
  EXPECT_EQ(evaluateExpression(-2, "   ", "a", 1, &result), RFSYM_BAD_SET);
  EXPECT_EQ(evaluateExpressionMP(256, "", 0, nullptr, nullptr, &result), RFSYM_BAD_SET);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(lastError(), 0);
}

TEST_P(TextExportsTest, EvaluateRefusesBlankText) {
  const char* blanks[] = {nullptr, "", " \t\r\n", "\x01\x20"};
  for (const char* text : blanks) {
    SCOPED_TRACE(text ? text : "null");
    double result = 42;
    EXPECT_EQ(evaluateExpression(set_, text, "a", 1, &result), RFSYM_BLANK);
    EXPECT_EQ(lastError(), RFSYM_BLANK);
    EXPECT_EQ(evaluateExpressionMP(set_, text, 0, nullptr, nullptr, &result), RFSYM_BLANK);
    EXPECT_EQ(result, 42);
  }
}

TEST_P(TextExportsTest, EvaluateNeedsSomewhereToWrite) {
  const char* names[] = {"a"};
  double values[] = {1};
  double result = 42;
  ASSERT_EQ(calculateExpression(set_, "LOG(0)", &result), RFSYM_FAILED);
  result = 42;
  EXPECT_EQ(evaluateExpression(set_, "a", "a", 1, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(evaluateExpressionMP(set_, "a", 1, names, values, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(evaluateExpressionMP(set_, "a", 1, nullptr, values, &result), RFSYM_MISUSE);
  EXPECT_EQ(evaluateExpressionMP(set_, "a", 1, names, nullptr, &result), RFSYM_MISUSE);
  EXPECT_EQ(lastError(), 23) << "misuse leaves the last error alone";
  EXPECT_EQ(result, 42);
}

TEST_P(TextExportsTest, TypeExpression) {
  int type = -1;
  EXPECT_EQ(typeExpression(set_ + 1, "a", &type), RFSYM_BAD_SET);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(typeExpression(set_, "a", nullptr), RFSYM_MISUSE);
  EXPECT_EQ(typeExpression(set_, nullptr, &type), RFSYM_MISUSE);
  EXPECT_EQ(type, -1);
  struct { const char* text; int type; } cases[] = {
      {"", 0}, {"-w", 1}, {"2*PI", 2}, {"freqtab(1,2)", 2}, {"sin(x)", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(typeExpression(set_, c.text, &type), RFSYM_OK);
    EXPECT_EQ(type, c.type);
  }
}

// The named set becomes and stays current.
TEST_P(TextExportsTest, NamedSetStaysCurrent) {
  int other = -1;
  ASSERT_EQ(newSymbols(&other), RFSYM_OK);
  int type = 0;
  EXPECT_EQ(typeExpression(set_, "1", &type), RFSYM_OK);
  EXPECT_EQ(engineUnderTest().sets.current, set_);
  EXPECT_EQ(inExpression(other, "a", "a"), RFSYM_OK);
  EXPECT_EQ(engineUnderTest().sets.current, other);
  char out[8];
  EXPECT_EQ(reduceExpression(set_, "a", out, sizeof out), RFSYM_OK);  // no selection
  EXPECT_EQ(engineUnderTest().sets.current, other);
}

TEST_P(TextExportsTest, InExpression) {
  EXPECT_EQ(inExpression(set_, "a", "2*a"), RFSYM_OK);
  EXPECT_EQ(inExpression(set_, "a", "a=2"), RFSYM_NO);
  EXPECT_EQ(inExpression(set_, "a", "b+1;a"), RFSYM_NO);
  EXPECT_EQ(inExpression(set_, nullptr, "a"), RFSYM_NO);
  EXPECT_EQ(inExpression(set_, "a", nullptr), RFSYM_NO);
  EXPECT_EQ(inExpression(set_ + 1, "a", "a"), RFSYM_BAD_SET);
  EXPECT_EQ(lastError(), 0);  // no answer here sets the last error
}

struct ReplaceCase {
  const char* expression;
  int size;
  int status;
  const char* written;  // null: the buffer is not touched
};

// The result may hold at most size - 2 characters; on success the buffer is
// zero to its last byte.
TEST_P(TextExportsTest, ReplaceExpressionBufferRule) {
  const ReplaceCase cases[] = {
      {"a+1", 5, RFSYM_OK, "b+1"},        // 3 characters, size - 2
      {"a+1", 4, RFSYM_NO_SYMBOL, nullptr},  // 3 characters, size - 1
      {"a+12", 5, RFSYM_NO_SYMBOL, nullptr},
      {"a", 3, RFSYM_OK, "b"},
      {"a", 2, RFSYM_NO_SYMBOL, nullptr},
      {"a", 1, RFSYM_NO_SYMBOL, nullptr},
      {"w=a;c", 16, RFSYM_OK, "b"},
      {"ab", 16, RFSYM_NO, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " size " + std::to_string(c.size));
    auto out = buffer(c.size + 4);
    EXPECT_EQ(replaceExpression(set_, "a", "b", c.expression, out.data(), c.size), c.status);
    std::size_t n = c.written ? std::strlen(c.written) : 0;
    for (int i = 0; i < c.size + 4; ++i) {
      char expected = !c.written || i >= c.size ? kUnwritten
                      : static_cast<std::size_t>(i) < n ? c.written[i] : '\0';
      EXPECT_EQ(out[i], expected) << "byte " << i;
    }
  }
}

TEST_P(TextExportsTest, ReplaceExpressionArguments) {
  auto out = buffer(16);
  EXPECT_EQ(replaceExpression(set_, "a", "a", "a", out.data(), 16), RFSYM_NO);
  EXPECT_EQ(replaceExpression(set_, nullptr, "b", "a", out.data(), 16), RFSYM_NO);
  EXPECT_EQ(replaceExpression(set_, "a", "b", nullptr, out.data(), 16), RFSYM_NO);
  EXPECT_EQ(replaceExpression(set_ + 1, "a", "b", "a", out.data(), 16), RFSYM_BAD_SET);
  EXPECT_EQ(out[0], kUnwritten);
  EXPECT_EQ(replaceExpression(set_, "a", nullptr, "a+1", out.data(), 16), RFSYM_OK);
  EXPECT_STREQ(out.data(), "+1");
  EXPECT_EQ(replaceExpression(set_, "a", "b", "a", nullptr, 16), RFSYM_MISUSE);
  out[0] = '#';
  EXPECT_EQ(replaceExpression(set_, "a", "b", "a", out.data(), 0), RFSYM_NO_SYMBOL);
  EXPECT_EQ(replaceExpression(set_, "a", "b", "a", out.data(), -5), RFSYM_NO_SYMBOL);
  EXPECT_EQ(replaceExpression(set_, "a", "b", "c", out.data(), 0), RFSYM_NO) << "nothing to replace comes first";
  EXPECT_EQ(out[0], '#') << "a result that does not fit writes nothing";
}

// p is used directly by q and s; r uses only q; z stands before p.
class DependencyTest : public TextExportsTest {
 protected:
  void SetUp() override {
    TextExportsTest::SetUp();
    link("z", "p+1");
    link("p", "1");
    link("q", "p*2");
    link("r", "q+1");
    link("s", "SIN(p)+r;p");
    link("t", "pp+p1");
  }
};

struct DependencyCase {
  const char* name;
  int length;
  int count;
  const char* written;  // the bytes written, the zeros included
  int writtenBytes;
};

// Up to length characters and zeros to position length - 1; a zero at
// position length when the list reaches it; a cut list counts negative.
TEST_P(DependencyTest, BufferRule) {
  const DependencyCase cases[] = {
      {"p", 3, 2, "q,s\0", 4},     // exact fit
      {"p", 2, -2, "q,\0", 3},     // one more character than fits
      {"p", 1, -2, "q\0", 2},
      {"p", 0, -2, "\0", 1},
      {"p", 6, 2, "q,s\0\0\0", 6},  // the last byte, position 6, is left alone
      {"q", 8, 1, "r\0\0\0\0\0\0\0", 8},
      {"r", 1, 1, "s\0", 2},
      {"t", 4, 0, "\0", 1},        // the last symbol
      {"nope", 4, 0, "\0", 1},     // not in the set
      {"z", 4, 0, "\0", 1},        // only later symbols count, and z is used by none
      {"", 4, 0, "\0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " length " + std::to_string(c.length));
    auto out = buffer(c.length + 4);
    int count = 99;
    EXPECT_EQ(getSymbolDependency(set_, c.name, out.data(), c.length, &count), RFSYM_OK);
    EXPECT_EQ(count, c.count);
    for (int i = 0; i < c.length + 4; ++i) {
      char expected = i < c.writtenBytes ? c.written[i] : kUnwritten;
      EXPECT_EQ(out[i], expected) << "byte " << i;
    }
  }
}

// A negative length writes nothing and counts as length 0.
TEST_P(DependencyTest, NegativeLength) {
  auto out = buffer(4);
  int count = 99;
  EXPECT_EQ(getSymbolDependency(set_, "p", out.data(), -1, &count), RFSYM_OK);
  EXPECT_EQ(count, -2);
  EXPECT_EQ(getSymbolDependency(set_, "t", nullptr, -7, &count), RFSYM_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(4, kUnwritten));
}

TEST_P(DependencyTest, Arguments) {
  auto out = buffer(8);
  int count = 99;
  EXPECT_EQ(getSymbolDependency(set_ + 1, "p", out.data(), 7, &count), RFSYM_BAD_SET);
  EXPECT_EQ(count, 99);
  EXPECT_EQ(out[0], kUnwritten);
  EXPECT_EQ(getSymbolDependency(set_, "p", out.data(), 7, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(getSymbolDependency(set_, "p", nullptr, 7, &count), RFSYM_MISUSE);
  EXPECT_EQ(getSymbolDependency(set_, nullptr, out.data(), 7, &count), RFSYM_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out[0], '\0');
}

struct ReduceCase {
  const char* expression;
  int size;
  const char* written;
  int writtenBytes;
};

// The record is cut to size - 1 characters and zeroed to its last byte.
TEST_P(TextExportsTest, ReduceExpressionBufferRule) {
  const ReduceCase cases[] = {
      {"2*a", 9, "|*a|2| 2\0", 9},
      {"2*a", 12, "|*a|2| 2\0\0\0\0", 12},
      {"2*a", 8, "|*a|2| \0", 8},
      {"2*a", 4, "|*a\0", 4},
      {"2*a", 1, "\0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    auto out = buffer(16);
    EXPECT_EQ(reduceExpression(set_, c.expression, out.data(), c.size), RFSYM_OK);
    for (int i = 0; i < 16; ++i) {
      char expected = i < c.writtenBytes ? c.written[i] : kUnwritten;
      EXPECT_EQ(out[i], expected) << "byte " << i;
    }
  }
}

TEST_P(TextExportsTest, ReduceExpressionArguments) {
  auto out = buffer(16);
  EXPECT_EQ(reduceExpression(999, "x", out.data(), 16), RFSYM_OK);  // the index is not used
  EXPECT_STREQ(out.data(), "||x| 1");
  EXPECT_EQ(reduceExpression(set_, nullptr, out.data(), 16), RFSYM_MISUSE);
  EXPECT_EQ(reduceExpression(set_, "x", nullptr, 16), RFSYM_MISUSE);
  out[0] = '#';
  EXPECT_EQ(reduceExpression(set_, "x", out.data(), 0), RFSYM_OK);
  EXPECT_EQ(reduceExpression(set_, "x", out.data(), -3), RFSYM_OK);
  EXPECT_EQ(reduceExpression(set_, nullptr, nullptr, 0), RFSYM_OK) << "size 0 looks at nothing";
  EXPECT_EQ(out[0], '#') << "a size of 0 or less writes nothing";
}

RFSYM_BOTH_INTERFACES(TextExportsTest);
RFSYM_BOTH_INTERFACES(DependencyTest);

}  // namespace
