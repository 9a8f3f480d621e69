// Cutting tokens off the text, converting numbers, resolving names.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "language/number.h"
#include "language/scanner.h"
#include "expression_fixture.h"

namespace rfsym::testing {
namespace {

TEST(Scanner, CutsOneNumberOrNameAtATime) {
  struct Scan {
    const char* text;
    std::size_t from;
    const char* token;
    bool number;
    bool leadingPoint;
  };
  const Scan cases[] = {
      {"12+3", 0, "12", true, false},
      {"1.2.3*2", 0, "1.2.3", true, false},
      {".5)", 0, ".5", true, true},
      {".", 0, ".", true, true},
      {"2e", 0, "2e", true, false},
      {"2e+", 0, "2e+", true, false},
      {"2E-x", 0, "2E-", true, false},
      {"1e+10e5", 0, "1e+10", true, false},
      {"1.5E-3+1", 0, "1.5E-3", true, false},
      {"2x", 0, "2", true, false},
      {"2x", 1, "x", false, false},
      {"2ex", 0, "2e", true, false},
      {"a.b=c!d+1", 0, "a.b=c!d", false, false},
      {"x1.5", 0, "x1.5", false, false},
      {"w_2(", 0, "w_2", false, false},
      {"a b,c", 0, "a b", false, false},
      {"e5", 0, "e5", false, false},
      {"007", 0, "007", true, false},
  };
  for (const Scan& c : cases) {
    SCOPED_TRACE(c.text);
    Token token;
    std::string_view text(c.text);
    std::size_t end = scanToken(text, c.from, token);
    EXPECT_EQ(token.text, c.token);
    EXPECT_EQ(end, c.from + std::strlen(c.token));
    EXPECT_EQ(token.number, c.number);
    EXPECT_EQ(token.leadingPoint, c.leadingPoint);
    // a name's lookup trusts the hash taken while scanning
    if (!c.number) {
      EXPECT_EQ(token.hash, nameHash(token.text));
    }
  }
}

TEST(Scanner, WritesALeadingPointWithAZeroBeforeIt) {
  Token token;
  scanToken(".25", 0, token);
  EXPECT_EQ(tokenText(token), "0.25");
  scanToken("7.", 0, token);
  EXPECT_EQ(tokenText(token), "7.");
}

// The conversion agrees with the C library's in the C locale, also where a
// number is out of range, subnormal or malformed after its valid part.
TEST(Number, AgreesWithTheCConversion) {
  const char* cases[] = {
      "0", "007", "1.2.3", "2e", "2e+", "2E-", "1e3", "1.5E-3", ".5", ".", "0.", "1.e5",
      "123456789012345678901234567890", "0.1", "1e308", "1.7976931348623157e308",
      "1.7976931348623159e308", "1e309", "1e99999999999999999999", "1e-310", "4.9e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "0e999999",
      "00000000000000000000001e-330", "0.00001e312", "1e-99999999999999999999",
      // either side of the exact short conversion: 2^53, 10^22, 19 digits
      "9007199254740991", "9007199254740992", "9007199254740993", "1e22", "1e23", "1e-22",
      "1e-23", "1.5e-22", "0.1", "3.14159", "123456789012345678", "1234567890123456789",
      "12345678901234567890", "0000000000000000000001", "4503599627370497.5", "8.5e+21",
      "0.000000000000000000001", "1.e-5", "7e+0", "2E+22",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    double ours = -1.0;
    const char* end = parseLeadingNumber(text, text + std::strlen(text), false, ours);
    char* theirsEnd = nullptr;
    double theirs = std::strtod(text, &theirsEnd);
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(end - text, theirsEnd - text);
  }
}

// Random short numbers, where the exact conversion and the general one meet.
TEST(Number, AgreesWithTheCConversionOnRandomNumbers) {
  std::mt19937 random(7);
  for (int n = 0; n < 100000; ++n) {
    std::string text;
    int digits = 1 + static_cast<int>(random() % 21);
    int point = static_cast<int>(random() % (digits + 2));  // past the end: none
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    double ours = -1.0;
    const char* end =
        parseLeadingNumber(text.data(), text.data() + text.size(), false, ours);
    char* theirsEnd = nullptr;
    double theirs = std::strtod(text.c_str(), &theirsEnd);
    ASSERT_EQ(ours, theirs) << text;
    ASSERT_EQ(end - text.data(), theirsEnd - text.c_str()) << text;
  }
}

// Reading a short number in one go must agree with scanning its token and
// converting that: the same end and the same bits, or a refusal.
TEST(Number, ReadsAShortNumberTokenAsTheScannerAndConversionDo) {
  struct Read {
    const char* text;
    bool inOneGo;
  };
  const Read cases[] = {
      {"12", true},       {"12+x", true},     {"0.5)", true},  {".25*2", true},   {"7.", true},
      {"1.5e-3", true},   {"2E+22,", true},   {"1e5x", true},  {"1.2.3", false},  {"2e", false},
      {"2e+", false},     {"2E-x", false},    {"2ex", false},  {".", false},      {"1e5.3", false},
      {"1e23", false},    {"12345678901234567890", false},     {"9007199254740993", false},
  };
  for (const Read& c : cases) {
    SCOPED_TRACE(c.text);
    std::string_view text(c.text);
    double value = -1.0;
    const char* end = nullptr;
    bool read = readShortNumber(text.data(), text.data() + text.size(), value, end);
    EXPECT_EQ(read, c.inOneGo);
    if (!read) continue;
    Token token;
    std::size_t after = scanToken(text, 0, token);
    double converted = -1.0;
    parseLeadingNumber(token.text.data(), token.text.data() + token.text.size(), false,
                                   converted);
    EXPECT_EQ(end - text.data(), static_cast<std::ptrdiff_t>(after));
    EXPECT_EQ(value, converted);
  }
  // random numbers followed by what may come after a number token
  std::mt19937 random(11);
  const char* follow[] = {"", "+", ")", "x", ".", "e", "e-", "E7", "5", ",1"};
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    int digits = 1 + static_cast<int>(random() % 20);
    int point = static_cast<int>(random() % (digits + 2));
    for (int i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) text += "e" + std::to_string(static_cast<int>(random() % 51) - 25);
    text += follow[random() % (sizeof follow / sizeof follow[0])];
    double value = -1.0;
    const char* end = nullptr;
    if (!readShortNumber(text.data(), text.data() + text.size(), value, end)) continue;
    Token token;
    std::size_t after = scanToken(text, 0, token);
    double converted = -1.0;
    parseLeadingNumber(token.text.data(), token.text.data() + token.text.size(), false,
                                   converted);
    ASSERT_EQ(end - text.data(), static_cast<std::ptrdiff_t>(after)) << text;
    ASSERT_EQ(value, converted) << text;
  }
}

TEST(Number, TakesASignOnlyWhenAsked) {
  double v = 1.0;
  const char* text = "-2.5x";
  EXPECT_EQ(parseLeadingNumber(text, text + 5, true, v), text + 4);
  EXPECT_EQ(v, -2.5);
  EXPECT_EQ(parseLeadingNumber(text, text + 5, false, v), text);
  EXPECT_EQ(v, 0.0);
}

class Operand : public ExpressionTest {};

TEST_F(Operand, NumbersCountByTheirValidLeadingPart) {
  const double inf = std::numeric_limits<double>::infinity();
  // The unused tail of a malformed number is dropped silently, so "2e+" is 2 and not an error. In
  // "1e+2+1" the first plus belongs to the exponent and the second adds: 100 + 1 = 101. Overflow
  // gives infinity and underflow 0, both without an error.
  expectCases({
      {".5", 0, 0.5, 0},
      {".", 0, 0, 0},
      {"1.2.3", 0, 1.2, 0},
      {"2e", 0, 2, 0},
      {"2e+", 0, 2, 0},
      {"2E-", 0, 2, 0},
      {"1e3", 0, 1000, 0},
      {"1.5E-3", 0, 1.5e-3, 0},
      {"007", 0, 7, 0},
      {"0.", 0, 0, 0},
      {"1e999", 0, inf, 0},
      {"-1e999", 0, -inf, 0},
      {"1e-999", 0, 0, 0},
      {"1e+2+1", 0, 101, 0},
  });
}

TEST_F(Operand, NamesAreLookedUpWholeAndCaseSensitive) {
  define("a", 2.5);
  define("x1.5", 4);
  define("w_b", -1);
  // "x1" fails although "x1.5" exists, since no shorter or longer name is tried. PI, FREQ and C0
  // fail as well: without parentheses they are plain names, and nobody has defined them here.
  expectCases({
      {"a", 0, 2.5, 0},
      {"A", 1, 0, 7},
      {"x1.5*2", 0, 8, 0},
      {"x1", 1, 0, 7},
      {"w_b+a", 0, 1.5, 0},
      {"PI", 1, 0, 7},
      {"FREQ", 1, 0, 7},
      {"C0", 1, 0, 7},
      {"ab", 1, 0, 7},
  });
}

TEST_F(Operand, ABareBuiltinNameIsAnOrdinarySymbol) {
  define("PI", 3);
  define("C0", 10);
  // The parentheses decide: PI*C0 multiplies the defined 3 and 10, while PI(1) and C0() still
  // reach the built-in functions despite the symbols of the same name.
  expectCases({
      {"PI", 0, 3, 0},
      {"PI*C0", 0, 30, 0},
      {"PI(1)", 0, 3.141592653589793, 0},
      {"C0()", 0, 299792458, 0},
  });
}

TEST_F(Operand, TheFirstSymbolOfANameIsTheOneSeen) {
  define("v", 1);
  define("v", 2);
  // A second definition does not replace the first for lookups, so v reads 1 and not 2.
  expectCases({{"v", 0, 1, 0}});
}

}  // namespace
}  // namespace rfsym::testing
