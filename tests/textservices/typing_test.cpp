// Expression typing and the stripping of built-in names.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "textservices/textservices.h"

namespace {

using rfsym::textservices::expressionType;
using rfsym::textservices::withoutBuiltinNames;

struct TypeCase {
  const char* expression;
  int type;
};

void expectTypes(std::initializer_list<TypeCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("expression '") + c.expression + "'");
    EXPECT_EQ(expressionType(c.expression), c.type);
  }
}

TEST(ExpressionType, NumbersAndNothingAreZero) {
  expectTypes({
      {"", 0}, {"   ", 0}, {"+", 0}, {"-", 0}, {"\t\n", 0},
      {"2", 0}, {"-3.5", 0}, {"+.5", 0}, {"1e5", 0}, {"1 000", 0},
      {"PI", 0}, {"C0", 0}, {"FREQ", 0}, {"pi", 0}, {"- p i", 0},
      {"_x", 0},                          // neither digit, point nor letter
      {"\x80\xff", 0},                    // bytes from 0x80 up are blanks
  });
}

TEST(ExpressionType, SingleNamesAreOne) {
  expectTypes({
      {"w", 1}, {"-Width", 1}, {"+ w", 1}, {"a.b", 1}, {"x1", 1},
      {"UPPER", 1},                       // UP goes, PER stays a name
  });
}

TEST(ExpressionType, BuiltinsOnlyAreTwo) {
  expectTypes({
      {"2*PI", 2}, {"SIN(0.5)", 2}, {"ACOS(0.5)", 2}, {"atan2(1,2)", 2},
      {"LOG10(100)", 2}, {"AND(1,2)", 2}, {"1E5*2", 2}, {"(1)", 2},
      {"_a+1", 2},                        // only the text after the first token counts
      {"FREQTAB(1,2)", 2},                // a built-in like any other
      {"A_RECT(3)*B_RECT(3)+R_CIRC(1)", 2}, {"EPS0*MU0*C0^2", 2},
      {"IF(LT(1,2),MIN(1,2),MAX(3,4))", 2}, {"POW10(-3)+EXP(1)+SQRT(4)", 2},
      {"UP(1.5)-DOWN(1.5)+ROUND(2)+ABS(-1)*SGN(2)", 2},
      {"NOT(OR(EQ(1,2),GE(1,GT(2,LE(1,1)))))", 2}, {"COS(1)+TAN(1)+ASIN(1)+ATAN(1)", 2},
  });
}

TEST(ExpressionType, OtherNamesAreThree) {
  expectTypes({
      {"a+1", 3}, {"1+a", 3}, {"SIN(x)", 3}, {"sin(x)", 3}, {"AND(a,1)", 3},
      {"2*1E5", 3},                       // the E of a later exponent is a letter
      {"x*2", 3}, {"-a*b", 3}, {"FREQTAB(t,2)", 3}, {"XFREQTAB(1,2)", 3},
  });
}

// Built-in names are cut out as plain substrings, also from longer names.
TEST(ExpressionType, BuiltinNamesInsideOtherNames) {
  expectTypes({
      {"EQ1", 0},    // leaves 1
      {"ORIF", 0},   // leaves nothing
      {"PIx", 1},    // leaves X
      {"SINE", 1},   // leaves E
      {"xPI+1", 3},
  });
}

struct StripCase {
  const char* text;
  const char* left;
};

// Longer names go whole; a cut can join the halves of another name, which
// a later pass removes; table order decides between overlapping names.
TEST(WithoutBuiltinNames, CutsPassAfterPass) {
  const StripCase cases[] = {
      {"ACOS", ""},      {"ATAN2", ""},    {"LOG10", ""},   {"FREQ", ""},
      {"FREQTAB", ""},   {"FREQTABX", "X"}, {"UPPER", "PER"}, {"EQ1", "1"},
      {"SSININ", ""},    // SIN out of the middle leaves SIN
      {"SIPIN", ""},     // PI first, then SIN
      {"PIF", "F"},      // PI comes before IF
      {"GEQ", "G"},      // EQ comes before GE
      {"XLOG10Y", "XY"}, {"A_RECTB_RECT", ""}, {"MU0C0", ""},
      {"SINSINSIN", ""}, {"ABCD", "ABCD"},    {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(withoutBuiltinNames(c.text), c.left);
  }
}

// The stripping done literally: passes over a string, each name's first
// occurrence erased, until a pass erases nothing.
std::string strippedLiterally(std::string s) {
  static const char* const order[] = {
      "ABS",  "SGN",  "PI",    "ACOS", "COS",    "ASIN",  "SIN",    "ATAN2",  "ATAN", "TAN",
      "MIN",  "MAX",  "IF",    "LT",   "LE",     "FREQTAB", "FREQ", "EQ",     "GE",   "GT",
      "AND",  "OR",   "NOT",   "SQRT", "EXP",    "LOG10", "LOG",    "POW10",  "UP",   "DOWN",
      "ROUND", "A_RECT", "B_RECT", "R_CIRC", "EPS0", "MU0", "C0"};
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view name : order) {
      auto at = s.find(name);
      if (at == std::string::npos) continue;
      s.erase(at, name.size());
      cut = true;
    }
  }
  return s;
}

// The linked stripping gives what the literal passes give, on texts dense
// with the letters of the built-in names.
TEST(WithoutBuiltinNames, AgreesWithLiteralPasses) {
  const std::string alphabet = "ABCDEFGILMNOPQRSTUWXY0125_(";
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 5000; ++trial) {
    std::string text;
    std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      if (random() % 4 == 0) {
        static const char* const pieces[] = {"SIN", "EQ", "FREQ", "TAB", "ATAN", "LOG", "PI", "OR", "C0"};
        text += pieces[random() % 9];
      } else {
        text += alphabet[random() % alphabet.size()];
      }
    }
    SCOPED_TRACE(text);
    ASSERT_EQ(withoutBuiltinNames(text), strippedLiterally(text));
  }
}

// A long chain that folds up one join at a time is stripped completely, and
// a long first token needs no fixed buffer.
TEST(WithoutBuiltinNames, LongTexts) {
  std::string folded;
  for (int i = 0; i < 5000; ++i) folded += "SI";
  for (int i = 0; i < 5000; ++i) folded += "N";
  // SISI...SINNN...: each cut of the SIN at the join makes the next one.
  EXPECT_EQ(withoutBuiltinNames(folded), "");
  std::string name(10000, 'X');
  EXPECT_EQ(expressionType(name), 1);
  EXPECT_EQ(expressionType(name + "+1"), 3);
  EXPECT_EQ(expressionType(std::string(10000, '7') + "*2"), 2);
}

}  // namespace
