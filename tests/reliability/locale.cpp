// Numbers are read and written with a point whatever C locale the host has
// set: a host in a country that writes decimal commas must get the same
// values, files and texts as one in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>

#include "reliability/host.h"
#include "support/comma_locale.h"
#include "support/scratch_dir.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {
namespace {

// The fixed frequency of 2.0 lies halfway between the two rows of the table in
// FrequencyFilesReadPoints, so the value expected there has to be interpolated.
double hostFrequency() { return 2.0; }

// Puts the whole process under a comma locale for each test and returns it to the C locale
// afterwards, so tests that run later are unaffected.
class CommaLocaleTest : public EngineTest {
 protected:
  void SetUp() override {
    // A skip here ends SetUp before the base class is set up, yet googletest still runs TearDown,
    // which must cope with that.
    if (commaLocale().empty()) GTEST_SKIP() << kNoCommaLocale;
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    // For a named locale this also calls setlocale, which is what printf and strtod follow.
    std::locale::global(std::locale(commaLocale().c_str()));  // the C locale too
    // Without this probe the tests could pass under a locale that still writes points, and prove
    // nothing.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ("1,5", probe) << "the comma locale is not in force";
  }
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    FreqFunction(nullptr);
    EngineTest::TearDown();
  }

  ScratchDir dir_;
};

TEST_F(CommaLocaleTest, ExpressionsReadPoints) {
  // "1,5" must give 1: the comma is no decimal mark even here, and reading ends at it. The last
  // two rows lie near the largest and at the smallest positive double.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1.5*2", 3.0},        {"0.1+0.2", 0.1 + 0.2}, {".5", 0.5},
      {"2.5e-3*1000", 2.5},  {"1,5", 1.0},           {"MAX(1.25,1.5)", 1.5},
      {"1.797e308", 1.797e308}, {"4.9e-324", 4.9e-324},
  };
  int set = -1;
  ASSERT_EQ(RFSYM_OK, newSymbols(&set));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 0;
    ASSERT_EQ(RFSYM_OK, calculateExpression(set, c.text, &v));
    EXPECT_EQ(c.value, v);
  }
}

// valueToText writes the stored text of a value set by the host.
TEST_F(CommaLocaleTest, ValuesAreWrittenWithAPoint) {
  // The text carries up to 15 significant digits, so 1/3 ends after fifteen threes.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.125, "0.125"}, {-2.5, "-2.5"}, {1e-20, "1e-20"}, {1234567.891, "1234567.891"},
      {1.0 / 3.0, "0.333333333333333"}, {2.5e300, "2.5e+300"},
  };
  int set = -1;
  ASSERT_EQ(RFSYM_OK, newSymbols(&set));
  ASSERT_EQ(RFSYM_OK, addSymbol(set, "a", "1"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(RFSYM_OK, setSymbolValue(set, "a", c.value));
    char text[64];
    ASSERT_EQ(RFSYM_OK, getSymbolExpression(set, "a", text, sizeof text));
    EXPECT_STREQ(c.text, text);
  }
  double v = 0;
  // Here x arrives as a double, not as text: 1.25*2 is 2.5.
  ASSERT_EQ(RFSYM_OK, evaluateExpression(set, "x*2", "x", 1.25, &v));
  EXPECT_EQ(2.5, v);
}

TEST_F(CommaLocaleTest, SymbolFilesKeepPoints) {
  const std::string path = dir_.file("model.sym");
  ScratchDir::write(path, ">  1  2  -3  4  5\na=1.5\nb=a*2.25;width 0.5\n");
  int set = -1;
  ASSERT_EQ(RFSYM_OK, openSymbols(path.c_str(), &set));
  double a = 0, b = 0;
  ASSERT_EQ(RFSYM_OK, getSymbolValue(set, "a", &a));
  ASSERT_EQ(RFSYM_OK, getSymbolValue(set, "b", &b));
  EXPECT_EQ(1.5, a);
  // 1.5*2.25 is 3.375, exact in binary, so plain equality holds.
  EXPECT_EQ(3.375, b);
  ASSERT_EQ(RFSYM_OK, setSymbolValue(set, "a", 0.75));
  ASSERT_EQ(RFSYM_OK, saveSymbols(set));
  // Only the text of a changes; b keeps its formula and comment, and the line feeds come back as
  // CR LF.
  EXPECT_EQ(">  1  2  -3  4  5\r\na=0.75\r\nb=a*2.25;width 0.5\r\n", ScratchDir::read(path));
}

TEST_F(CommaLocaleTest, FrequencyFilesReadPoints) {
  ScratchDir::write(dir_.file("model.fr1"), "1.5 10.5\n2.5 20.5\n");
  int set = -1;
  // No model.sym is written: opening it must still succeed, and its name leads to model.fr1 beside
  // it.
  ASSERT_EQ(RFSYM_OK, openSymbols(dir_.file("model.sym").c_str(), &set));
  FreqFunction(hostFrequency);
  double v = 0;
  ASSERT_EQ(RFSYM_OK, calculateExpression(set, "FREQTAB(1,1)", &v));
  EXPECT_EQ(0, takeLastError().code);
  // 2.0 is midway from 1.5 to 2.5, so the result is midway from 10.5 to 20.5.
  EXPECT_EQ(15.5, v);
}

}  // namespace
}  // namespace rfsym::testing
