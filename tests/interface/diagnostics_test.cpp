// The diagnostics of an engine: the place of a failure as an offset into the
// caller's text, the reason of a code, the symbol that failed or warned and
// the table file a FREQTAB tried.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <iterator>
#include <string>

#include "rfsym.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

using rfsym::testing::runWithFileSizeLimit;

class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    e = rfsym_engine_new();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(rfsym_newSymbols(e, &set), RFSYM_OK);
    ASSERT_EQ(rfsym_addSymbol(e, set, "x", "2"), RFSYM_OK);
    ASSERT_EQ(rfsym_addSymbol(e, set, "zero", "0"), RFSYM_OK);
  }
  void TearDown() override { rfsym_engine_free(e); }

  int offset() {
    int at = -2;
    EXPECT_EQ(rfsym_errorPosition(e, &at), RFSYM_OK);
    return at;
  }
  std::string reason(int code) {
    char buffer[128];
    EXPECT_EQ(rfsym_errorReason(e, code, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  std::string symbol() {
    char buffer[64];
    EXPECT_EQ(rfsym_errorSymbol(e, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  std::string file() {
    char buffer[512];
    EXPECT_EQ(rfsym_warningFile(e, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }
  int lastCode() { return rfsym_getLastErrorMsg(e, nullptr, 0); }

  rfsym_engine* e = nullptr;
  int set = -1;
};

// A failed save gives the system's reason beside its code 25; a later
// success leaves the last one as it was until an evaluation clears it.
TEST_F(Diagnostics, AFailedSaveGivesTheSystemsReason) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string locked = dir.file("locked.sym");
  ScratchDir::write(locked, "x=1\r\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  struct Case {
    const char* what;
    std::string path;
    rlim_t sizeLimit;  // 0: none
    const char* reason;
  } cases[] = {
      {"a missing directory", dir.file("missing/model.sym"), 0, "No such file or directory"},
      {"a file without write bits", locked, 0, "no write permission"},
      {"a directory", dir.path(), 0, "not a regular file"},
      {"a write cut short", dir.file("big.sym"), 16, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    auto save = [&] { return status = rfsym_saveAsSymbols(e, set, c.path.c_str()); };
    if (c.sizeLimit)
      runWithFileSizeLimit(c.sizeLimit, save);
    else
      save();
    EXPECT_EQ(status, RFSYM_FAILED);
    EXPECT_EQ(lastCode(), RFSYM_ERR_NOT_WRITTEN);
    EXPECT_EQ(reason(RFSYM_ERR_NOT_WRITTEN), c.reason);
  }
  ASSERT_EQ(rfsym_newSymbols(e, &set), RFSYM_OK);
  EXPECT_EQ(rfsym_saveSymbols(e, set), RFSYM_FAILED);  // no file name: no reason of the system
  EXPECT_EQ(reason(RFSYM_ERR_NOT_WRITTEN), "");
}

// A text, whether it fails (or only warns), the code, the offset of the
// failure in the text as given and the reason of the code.
struct PlaceCase {
  const char* text;
  bool fails;
  int code;
  int offset;
  const char* reason;
};

const PlaceCase kPlaces[] = {
    {"1+*2", true, 4, 2, "an operator stands where an operand is expected"},
    {"1 + * 2", true, 4, 4, "an operator stands where an operand is expected"},
    {"  1 + * 2 ; a comment", true, 4, 6, "an operator stands where an operand is expected"},
    {"1+", true, 4, 2, "an operator stands where an operand is expected"},
    {"1 +   ; nothing after", true, 4, 3, "an operator stands where an operand is expected"},
    {"x + eta0", true, 7, 4, ""},
    {"x\xce\xb5 + eta0", true, 7, 6, ""},  // bytes from 0x80 up are blanks, and counted
    {"(1+2", true, 9, 0, "an opening parenthesis is never closed"},
    {"2*(1+(3)", true, 9, 2, "an opening parenthesis is never closed"},
    {"1+2)", true, 6, 3, "a closing parenthesis has no opening one"},
    {"2 x", true, 22, 2, "an operand follows an operand"},
    {"2(1)", true, 5, 1, "a parenthesis or a function call follows an operand"},
    {"2 SIN(1)", true, 5, 5, "a parenthesis or a function call follows an operand"},
    {"MAX(1,*2)", true, 4, 6, "an operator stands where an operand is expected"},
    {"SIN()", true, 10, 4, "empty parentheses"},
    {"1 / 0", true, 8, 2, "division by zero"},
    {"x/2 + 1/zero", true, 8, 7, "division by zero"},
    {"x/2/zero", true, 8, 3, "division by zero"},
    {"SQRT(1/(x-2))", true, 8, 6, "division by zero"},
    {"1 + LOG(0)", true, 23, 4, ""},  // "Argument out of range" says it
    {"(0-2)^0.5", true, 23, 5, ""},
    {"1 + SQTR(x)", false, 20, 4, "unknown function SQTR, taken as 0"},
};

TEST_F(Diagnostics, PlaceAndReasonOfAFailedEvaluation) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(c.text);
    double v = -1;
    int status = rfsym_calculateExpression(e, set, c.text, &v);
    EXPECT_EQ(status != RFSYM_OK, c.fails) << c.text;
    EXPECT_EQ(lastCode(), c.code) << c.text;
    EXPECT_EQ(offset(), c.offset) << c.text;
    EXPECT_EQ(reason(c.code), c.reason);
    rfsym_getLastErrorMsg(e, nullptr, 1);  // clears the code, keeps the diagnostics
    EXPECT_EQ(offset(), c.offset);
  }
}

TEST_F(Diagnostics, ASuccessLeavesNoPlaceBehind) {
  double v = 0;
  ASSERT_NE(rfsym_calculateExpression(e, set, "1+*2", &v), RFSYM_OK);
  ASSERT_EQ(offset(), 2);
  ASSERT_EQ(rfsym_calculateExpression(e, set, "x*3", &v), RFSYM_OK);
  EXPECT_EQ(offset(), -1);
  EXPECT_EQ(symbol(), "");
}

TEST_F(Diagnostics, ADefinitionIsPlacedInTheWholeDefinitionText) {
  struct Case {
    const char* definition;
    int code;
    int offset;
  };
  const Case cases[] = {
      {"y = 1 + * 2 ; comment", 4, 8},
      {"  y=eta0", 7, 4},
      {"y-z = 1", 24, 1},
      {"y = 1 + SQTR(2)", 20, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    ASSERT_EQ(rfsym_lastCurrentSymbol(e, set), RFSYM_OK);
    ASSERT_EQ(rfsym_newSymbolAfterCurrent(e, set), RFSYM_OK);
    rfsym_getLastErrorMsg(e, nullptr, 1);
    rfsym_setCurrentSymbol(e, set, c.definition);
    EXPECT_EQ(lastCode(), c.code);
    EXPECT_EQ(offset(), c.offset);
    if (c.code != 24) {
      EXPECT_EQ(symbol(), "y");
    }
    rfsym_deleteCurrentSymbol(e, set);
  }
}

TEST_F(Diagnostics, AddSymbolPlacesInTheExpressionGiven) {
  EXPECT_NE(rfsym_addSymbol(e, set, "y", "x + * 2"), RFSYM_OK);
  EXPECT_EQ(lastCode(), 4);
  EXPECT_EQ(offset(), 4);
  EXPECT_EQ(symbol(), "y");
  EXPECT_EQ(rfsym_addSymbol(e, set, "w", " 3 * FOO(1)"), RFSYM_OK);
  EXPECT_EQ(lastCode(), 20);
  EXPECT_EQ(offset(), 5);
  EXPECT_EQ(symbol(), "w");
  EXPECT_EQ(reason(20), "unknown function FOO, taken as 0");
}

TEST_F(Diagnostics, ARecalculationNamesTheSymbolItStoppedAt) {
  double frequency = 2.0;
  auto report = [](void* user) { return *static_cast<double*>(user); };
  ASSERT_EQ(rfsym_FreqFunction(e, report, &frequency), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "d", "x / FREQ()"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, set, "later", "d*2"), RFSYM_OK);
  frequency = 0.0;  // the next pass stops at d
  rfsym_getLastErrorMsg(e, nullptr, 1);
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);  // the last error tells the failure
  EXPECT_EQ(lastCode(), 8);
  EXPECT_EQ(symbol(), "d");
  EXPECT_EQ(offset(), 1);  // the "/" of its stored expression "x/FREQ()"
  frequency = 1.0;
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(symbol(), "");  // a clean pass leaves nothing of the failure
}

TEST_F(Diagnostics, AWarningOfARecalculationNamesItsSymbolAndTableFile) {
  ScratchDir dir;
  std::string model = dir.path() + "/m.sym";
  int s = -1;
  ASSERT_EQ(rfsym_newSymbols(e, &s), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, s, "a", "1"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, s, "er", "a + FREQTAB(2, 1)"), RFSYM_OK);
  ASSERT_EQ(rfsym_addSymbol(e, s, "b", "er*2"), RFSYM_OK);
  ASSERT_EQ(rfsym_saveAsSymbols(e, s, model.c_str()), RFSYM_OK);
  rfsym_getLastErrorMsg(e, nullptr, 1);
  ASSERT_EQ(rfsym_recalculateSymbols(e, s), RFSYM_OK);
  EXPECT_EQ(lastCode(), 101);
  EXPECT_EQ(symbol(), "er");
  EXPECT_EQ(offset(), 2);  // FREQTAB in the stored "a+FREQTAB(2,1)"
  EXPECT_EQ(file(), dir.path() + "/m.fr2");
  EXPECT_EQ(reason(101), "the table file cannot be opened");
}

// A blank text is refused with 99 by every evaluate export, and leaves
// nothing of the failure or warning before it: no place, symbol or file.
TEST_F(Diagnostics, ABlankTextLeavesNothingOfAnEarlierProblem) {
  ScratchDir dir;
  std::string model = dir.path() + "/m.sym";
  ASSERT_EQ(rfsym_saveAsSymbols(e, set, model.c_str()), RFSYM_OK);  // FREQTAB looks beside it
  double v = 0;
  const std::function<void()> earlier[] = {
      [&] { rfsym_calculateExpression(e, set, "x + 2 * (3", &v); },  // placed at 8
      [&] { rfsym_addSymbol(e, set, "b", "1/0"); },                  // names b
      [&] { rfsym_calculateExpression(e, set, "FREQTAB(2, 5)", &v); },  // names m.fr2
  };
  const std::function<int(const char*)> blank[] = {
      [&](const char* t) { return rfsym_calculateExpression(e, set, t, &v); },
      [&](const char* t) { return rfsym_evaluateExpression(e, set, t, "x", 1, &v); },
      [&](const char* t) {
        const char* names[] = {"x"};
        const double values[] = {1};
        return rfsym_evaluateExpressionMP(e, set, t, 1, names, values, &v);
      },
  };
  for (std::size_t i = 0; i < std::size(earlier); ++i)
    for (std::size_t k = 0; k < std::size(blank); ++k)
      for (const char* text : {"   ", "", "\t\n"}) {
        SCOPED_TRACE("earlier " + std::to_string(i) + ", export " + std::to_string(k));
        earlier[i]();
        ASSERT_TRUE(offset() >= 0 || !symbol().empty() || !file().empty());
        EXPECT_EQ(blank[k](text), 99);
        EXPECT_EQ(lastCode(), 99);
        EXPECT_EQ(offset(), -1);
        EXPECT_EQ(symbol(), "");
        EXPECT_EQ(file(), "");
      }
}

// A definition of a name already taken is refused with 13 after its
// expression was evaluated; what the evaluation noted is not left behind.
TEST_F(Diagnostics, ARefusedRedefinitionKeepsOnlyItsOwnDiagnostics) {
  ScratchDir dir;
  std::string model = dir.path() + "/m.sym";
  ASSERT_EQ(rfsym_saveAsSymbols(e, set, model.c_str()), RFSYM_OK);
  for (const char* expression : {"FREQTAB(2, 5)", "1 + SQTR(2)"}) {
    SCOPED_TRACE(expression);
    EXPECT_NE(rfsym_addSymbol(e, set, "x", expression), RFSYM_OK);
    EXPECT_EQ(lastCode(), 13);
    EXPECT_EQ(file(), "");
    EXPECT_EQ(reason(20), "unknown function, taken as 0");  // no function of the refused text
    EXPECT_EQ(symbol(), "x");
  }
  // The expression's own failure still comes first.
  EXPECT_NE(rfsym_addSymbol(e, set, "x", "1 + eta0"), RFSYM_OK);
  EXPECT_EQ(lastCode(), 7);
  EXPECT_EQ(offset(), 4);
}

TEST_F(Diagnostics, BadArgumentsAreMisuse) {
  char buffer[8];
  int at = 0;
  EXPECT_EQ(rfsym_errorPosition(nullptr, &at), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_errorPosition(e, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_errorReason(nullptr, 4, buffer, 8), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_errorReason(e, 4, nullptr, 8), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_errorReason(e, 4, buffer, 0), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_errorSymbol(e, buffer, -1), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_warningFile(nullptr, buffer, 8), RFSYM_MISUSE);
  // A short buffer gets the start of the text, zero-terminated.
  EXPECT_EQ(rfsym_errorReason(e, 8, buffer, 5), RFSYM_OK);
  EXPECT_STREQ(buffer, "divi");
  EXPECT_EQ(rfsym_errorReason(e, 7, buffer, 8), RFSYM_OK);
  EXPECT_STREQ(buffer, "");  // its message names the symbol already
}

}  // namespace
}  // namespace rfsym::testing
