// The parser through calculateExpression: what the language accepts, the
// codes of what it rejects, and the handling of the host's text.
#include <clocale>
#include <locale.h>
#include <string>

#include "expression/expression.h"
#include "expression_fixture.h"
#include "support/comma_locale.h"

namespace rfsym::testing {
namespace {

class Parser : public ExpressionTest {};

TEST_F(Parser, AcceptsSignsOnlyAtTheStartAfterParenthesisAndComma) {
  expectCases({
      {"-3", 0, -3, 0},
      {"+3", 0, 3, 0},
      {"(-3)", 0, -3, 0},
      {"-(-3)", 0, 3, 0},
      {"2*(-3)", 0, -6, 0},
      {"2^(-1)", 0, 0.5, 0},
      {"((((1))))", 0, 1, 0},
      {"2*-3", 1, 0, 4},
      {"2--3", 1, 0, 4},
      {"2^-1", 1, 0, 4},
      {"2+", 1, 0, 4},
      {"*2", 1, 0, 4},
      {"(*2)", 1, 0, 4},
      {"2^^3", 1, 0, 4},
      {"2*/3", 1, 0, 4},
      {"(2+)", 1, 0, 4},
      {"MAX(1,)", 1, 0, 4},
      {"1,", 1, 0, 4},
      {"1,*2", 1, 0, 4},
      {"MAX(1,-2)", 0, 1, 0},
      {"MAX(1,-2,5)", 0, 5, 0},
      {"MAX(3,+4)", 0, 4, 0},
      {"MAX(-5,-2*3)", 0, -5, 0},
      {"MIN(1,-2*3)", 0, -6, 0},
  });
}

TEST_F(Parser, RejectsATermRightAfterATerm) {
  define("x", 4);
  expectCases({
      {"2(3)", 1, 0, 5},
      {".5(3)", 1, 0, 5},
      {"(2)(3)", 1, 0, 5},
      {"2SIN(1)", 1, 0, 5},
      {"x(2)", 0, 0, 20},  // a name before "(" is a call even when a symbol bears it
      {"(x)SIN(1)", 1, 0, 5},
      {"2x", 1, 0, 22},
      {"(1)2", 1, 0, 22},
      {"(1)x", 1, 0, 22},
      {"2y", 1, 0, 7},  // the name is resolved before the misplaced term is seen
      {"2e3x", 1, 0, 22},
  });
}

TEST_F(Parser, EmptyParenthesesOnlyForTheConstants) {
  expectCases({
      {"()", 1, 0, 10},
      {"SIN()", 1, 0, 10},
      {"PI()", 1, 0, 10},
      {"FREQTAB()", 1, 0, 10},
      {"FOO()", 1, 0, 10},
      {"C0()", 0, 299792458, 0},
      {"c0()", 0, 299792458, 0},
      {"Eps0()", 0, 8.8541878128e-12, 0},
      {"mu0()", 0, 1.2566370614359173e-06, 0},
      {"FREQ()", 0, 0, 0},
      {"2*C0()", 0, 599584916, 0},
      {"C0()2", 1, 0, 22},
  });
}

TEST_F(Parser, ParenthesesMustBalance) {
  expectCases({
      {"(1", 1, 0, 9},
      {"SIN(", 1, 0, 9},
      {"(", 1, 0, 9},
      {"1+(2*(3", 1, 0, 9},
      {"1)", 1, 0, 6},
      {"(1))", 1, 0, 6},
      {")", 1, 0, 6},
      {"1+2)", 1, 0, 6},
      // the open call's value 0 is a divisor, and pass 2 runs before pass 3
      // meets the open group
      {"1/(2", 1, 0, 8},
      {"(-8)^0.5*(1", 1, 0, 23},
      {"2^(3", 1, 0, 9},
  });
}

TEST_F(Parser, CommasRankLowestAndRunsCountAsOne) {
  expectCases({
      {"1,2", 0, 1, 0},
      {"(1,2)", 0, 1, 0},
      {"MAX(1,,2)", 0, 2, 0},
      {"MIN(,1)", 0, 0, 0},
      {",5", 0, 0, 0},
      {"MAX(5,+*2)", 0, 5, 0},  // the sign after a comma is not checked against what follows
      {"MAX(-1,+,3)", 0, 3, 0},
  });
}

TEST_F(Parser, TheTextEndsAtItsFirstSemicolon) {
  expectCases({
      {";comment", 0, 0, 0},
      {"2+3;x+", 0, 5, 0},
      {"2+;3", 1, 0, 4},
      {"(1;)", 1, 0, 9},
  });
}

TEST_F(Parser, BlanksAndBytesAboveAsciiAreRemovedEverywhere) {
  define("ab", 7);
  expectCases({
      {"1 000", 0, 1000, 0},
      {"a b", 0, 7, 0},
      {"\t2\r\n*\v3 ", 0, 6, 0},
      {"1\x80" "2\xff", 0, 12, 0},
      {"\x80\x90\xfe", 0, 0, 0},
      {"S\xc3\xa9IN(0)", 0, 0, 0},
  });
}

// The text is read in place up to its first blank or ";" and copied from
// there: either byte at every offset, so that each lands at each place of
// a step of the scan for that boundary.
TEST_F(Parser, ABlankOrSemicolonAnywhereEndsThePlainRun) {
  const std::string ones = "1+1+1+1+1+1+1+1+1";
  std::vector<Case> cases;
  for (std::size_t at = 0; at <= ones.size(); ++at) {
    std::string head = ones.substr(0, at), tail = ones.substr(at);
    cases.push_back({head + " " + tail, 0, 9, 0});
    cases.push_back({head + "\x80" + tail + " ", 0, 9, 0});
    bool endsOnOperator = !head.empty() && head.back() == '+';
    double kept = static_cast<double>((at + 1) / 2);
    cases.push_back({head + ";" + tail, endsOnOperator ? 1 : 0, endsOnOperator ? 0 : kept,
                     endsOnOperator ? 4 : 0});
  }
  expectCases(cases);
}

TEST_F(Parser, BlankTextIsRefusedBeforeTheSetIsLookedAt) {
  struct Blank {
    const char* text;
    int set;
  };
  const Blank cases[] = {{"", 0},      {" \t\r\n", 0}, {"\x01\x1f ", 0},
                         {nullptr, 0}, {"", 200},       {"  ", -1}};
  for (const Blank& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    defaultEngine().error.set(0);
    double value = 42.0;
    EXPECT_EQ(calculateExpression(c.set, c.text, &value), 99);
    EXPECT_EQ(lastError(), 99);
    EXPECT_EQ(value, 42.0);  // not written
    EXPECT_EQ(calculateExpression(c.set, c.text, nullptr), 99);
  }
}

TEST_F(Parser, ASetThatCannotBeSelectedIsRefusedWithoutWriting) {
  for (int set : {-1, 1, 255, 256, 100000}) {
    SCOPED_TRACE(set);
    defaultEngine().error.set(0);
    double value = 42.0;
    EXPECT_EQ(calculateExpression(set, "1+1", &value), 32);
    EXPECT_EQ(value, 42.0);
  }
  ASSERT_EQ(closeSymbols(set_), 0);
  double value = 42.0;
  EXPECT_EQ(calculateExpression(set_, "1", &value), 32);
  EXPECT_EQ(value, 42.0);
}

TEST_F(Parser, ANullResultIsMisuseAndKeepsTheLastError) {
  double value = 0;
  ASSERT_EQ(calculateExpression(set_, "1/0", &value), 1);
  EXPECT_EQ(calculateExpression(set_, "1+1", nullptr), 34);
  EXPECT_EQ(lastError(), 8) << "the reason of the failure before stays";
}

TEST_F(Parser, FailureStoresZeroAndSuccessKeepsAnOlderError) {
  double value = 42.0;
  EXPECT_EQ(calculateExpression(set_, "1/0", &value), 1);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(calculateExpression(set_, "2+2", &value), 0);
  EXPECT_EQ(value, 4.0);
  EXPECT_EQ(lastError(), 8);
}

TEST_F(Parser, MessagesOfTheCodes) {
  struct Message {
    const char* text;
    int code;
    const char* message;
  };
  const Message cases[] = {
      {"2*-3", 4, "Syntax error"},
      {"1/0", 8, "Syntax error"},
      {"(1", 9, "Syntax error"},
      {"x+1", 7, "Symbol 'x' is not defined"},
      {"x1.5", 7, "Symbol 'x1.5' is not defined"},
      {"2+a.b=c", 7, "Symbol 'a.b=c' is not defined"},
      {"LOG(0)", 23, "Argument out of range"},
      {"(-8)^(1/3)", 23, "Argument out of range"},
  };
  for (const Message& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 1.0;
    EXPECT_EQ(calculateExpression(set_, c.text, &value), 1);
    int code = 0;
    EXPECT_EQ(lastMessage(&code), c.message);
    EXPECT_EQ(code, c.code);
  }
}

TEST_F(Parser, AnUndefinedLongNameIsQuotedByItsFirst511Characters) {
  std::string name(600, 'q');
  name[510] = 'r';
  name[511] = 's';
  double value = 1.0;
  ASSERT_EQ(calculateExpression(set_, ("1+" + name).c_str(), &value), 1);
  EXPECT_EQ(std::string(defaultEngine().error.name), name.substr(0, 511));
}

TEST_F(Parser, OnlyTheFirst4095CharactersAreRead) {
  std::string sum = "1";
  while (sum.size() < 4095) sum += "+1";  // 2048 ones in 4095 characters
  ASSERT_EQ(sum.size(), 4095u);
  expectCases({
      {sum, 0, 2048, 0},
      {sum + "*0", 0, 2048, 0},
      {sum + "+1000", 0, 2048, 0},
      {sum + " *0", 0, 2048, 0},  // a blank past the window changes nothing
      {sum.substr(0, 4000) + " " + sum.substr(4000), 0, 2048, 0},  // nor one inside it
      {sum.substr(0, 4094) + "+1", 1, 0, 4},  // the window ends on "+"
      {"  " + sum + "*0", 0, 2048, 0},         // blanks do not count
  });
}

TEST_F(Parser, DeepNestingIsFoldedWithoutRecursion) {
  std::string negations;
  for (int i = 0; i < 1363; ++i) negations += "-(";
  std::string close(1363, ')');
  std::string balanced = std::string(2047, '(') + "7" + std::string(2047, ')');
  ASSERT_EQ(balanced.size(), 4095u);
  expectCases({
      {balanced, 0, 7, 0},
      {negations + "5" + close, 0, -5, 0},
      {"-(" + negations + "5" + close + ")", 0, 5, 0},
      {std::string(4000, '(') + "1" + std::string(4000, ')'), 1, 0, 9},  // cut by the window
      {std::string(100000, '('), 1, 0, 9},
      {std::string(100000, ')'), 1, 0, 6},
      {std::string(2000, '(') + std::string(2000, ')'), 1, 0, 10},
  });
}

// Puts the C locale back however the test ends.
struct LocaleRestore {
  ~LocaleRestore() { std::setlocale(LC_ALL, "C"); }
};

TEST_F(Parser, NumbersDoNotDependOnTheCLocale) {
  if (commaLocale().empty()) GTEST_SKIP() << kNoCommaLocale;
  LocaleRestore restore;
  ASSERT_TRUE(std::setlocale(LC_ALL, commaLocale().c_str()));
  ASSERT_STREQ(",", std::localeconv()->decimal_point);
  expectCases({
      {"1.5*2", 0, 3, 0},
      {"1,5", 0, 1, 0},
      {"2.5e-1", 0, 0.25, 0},
      {".125", 0, 0.125, 0},
  });
}

// The internal entry strips nothing and treats a blank as part of a name.
TEST_F(Parser, ComputeExpressionTakesTheTextAsItIs) {
  define("a b", 3);
  struct Direct {
    std::string text;
    int status;
    double value;
  };
  const Direct cases[] = {
      {"a b*2", 0, 6},
      {"1 000", 1, 0},
      {std::string("2\0+1", 4), 0, 2},  // a zero byte ends the text
      {"", 0, 0},
  };
  for (const Direct& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 42.0;
    EXPECT_EQ(expression::computeExpression(defaultEngine(), c.text, &value), c.status);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace rfsym::testing
