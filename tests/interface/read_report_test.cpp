// Reading a symbol file through an engine: the report of what each line
// did, the option that keeps lines failing only where they are read, and
// what a set read that way does afterwards (recalculation, sweeps, saves).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "rfsym.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

double frequencyOf(void* user) { return *static_cast<double*>(user); }

struct Symbol {
  std::string name;
  std::string expression;
  double value;
};

class ReadReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    e = rfsym_engine_new();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(rfsym_FreqFunction(e, frequencyOf, &ghz), RFSYM_OK);
  }
  void TearDown() override { rfsym_engine_free(e); }

  std::string write(const char* name, const std::string& bytes) {
    std::string path = dir.file(name);
    ScratchDir::write(path, bytes);
    return path;
  }
  int open(const std::string& path, int flags) {
    int set = -1;
    EXPECT_EQ(rfsym_openSymbolsWith(e, path.c_str(), flags, &set), RFSYM_OK);
    return set;
  }
  std::vector<rfsym_read_line> report(int set) {
    int count = -1;
    EXPECT_EQ(rfsym_readReportCount(e, set, &count), RFSYM_OK);
    std::vector<rfsym_read_line> lines(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(rfsym_readReportLine(e, set, i, &lines[static_cast<std::size_t>(i)]), RFSYM_OK);
    return lines;
  }
  std::vector<Symbol> symbols(int set) {
    int count = 0;
    EXPECT_EQ(rfsym_getSymbolsCount(e, set, &count), RFSYM_OK);
    std::vector<Symbol> out;
    for (int i = 0; i < count; ++i) {
      char name[RFSYM_MAX_NAME_LENGTH + 1], expression[RFSYM_MAX_EXPRESSION_LENGTH + 1];
      double value = 0;
      EXPECT_EQ(rfsym_getSymbolName(e, set, i, name, sizeof name), RFSYM_OK);
      EXPECT_EQ(rfsym_getSymbolExpressionX(e, set, i, expression, sizeof expression), RFSYM_OK);
      EXPECT_EQ(rfsym_getSymbolValueX(e, set, i, &value), RFSYM_OK);
      out.push_back({name, expression, value});
    }
    return out;
  }
  static std::vector<std::string> definitions(const std::vector<Symbol>& symbols) {
    std::vector<std::string> out;
    for (const Symbol& s : symbols) out.push_back(s.name + "=" + s.expression);
    return out;
  }
  int lastCode() { return rfsym_getLastErrorMsg(e, nullptr, 0); }
  void clearLastError() {
    char buffer[RFSYM_MESSAGE_LENGTH + 1];
    rfsym_getLastErrorMsg(e, buffer, sizeof buffer);
  }
  std::string errorSymbol() {
    char buffer[64];
    EXPECT_EQ(rfsym_errorSymbol(e, buffer, sizeof buffer), RFSYM_OK);
    return buffer;
  }

  ScratchDir dir;
  rfsym_engine* e = nullptr;
  double ghz = 5.0;
};

// The model where a definition fails below 6.557: ang and with it deg.
const char* const kHorn =
    "fc=6.557\n"
    "ang = ASIN(fc/FREQ())\n"
    "deg=ang*180/PI(1)\n"
    "span=fc*2\n";

// What the report says of one line.
struct LineCase {
  int line;
  int kind;
  int outcome;
  int code;
  int offset;
  const char* name;
  const char* missing;
  int warning;
  const char* warningText;  // null: not looked at (a path)
};

TEST_F(ReadReport, EveryLineOfAReadIsReportedWithWhatBecameOfIt) {
  std::string path = write("mixed.sym",
                           ">  1  2  3  0  5\n"   // 1
                           "  ; a comment\n"      // 2
                           " \t\n"                // 3
                           "a = 1\n"              // 4
                           "b=a*2 ; twice\n"      // 5
                           "c = d + 1\n"          // 6
                           "a=3\n"                // 7
                           "1x=3\n"               // 8
                           "w=FOO(1)+a\n"         // 9
                           "t=FREQTAB(3)\n"       // 10
                           "z=1/0\n"              // 11
                           "y = 2 * (1\n"         // 12
                           "v=5");                // 13, no line break
  int set = open(path, 0);
  const LineCase cases[] = {
      {1, RFSYM_LINE_HEADER, RFSYM_LINE_NOT_DEFINITION, 0, -1, "", "", 0, ""},
      {2, RFSYM_LINE_COMMENT, RFSYM_LINE_NOT_DEFINITION, 0, -1, "", "", 0, ""},
      {3, RFSYM_LINE_BLANK, RFSYM_LINE_NOT_DEFINITION, 0, -1, "", "", 0, ""},
      {4, RFSYM_LINE_DEFINITION, RFSYM_LINE_DEFINED, 0, -1, "a", "", 0, ""},
      {5, RFSYM_LINE_DEFINITION, RFSYM_LINE_DEFINED, 0, -1, "b", "", 0, ""},
      {6, RFSYM_LINE_DEFINITION, RFSYM_LINE_DROPPED, 7, 4, "c", "d", 0, ""},
      {7, RFSYM_LINE_DEFINITION, RFSYM_LINE_DROPPED, 13, 0, "a", "", 0, ""},
      {8, RFSYM_LINE_DEFINITION, RFSYM_LINE_DROPPED, 2, 0, "1x", "", 0, ""},
      {9, RFSYM_LINE_DEFINITION, RFSYM_LINE_DEFINED, 0, -1, "w", "", 20, "FOO"},
      {10, RFSYM_LINE_DEFINITION, RFSYM_LINE_DEFINED, 0, -1, "t", "", 101, nullptr},
      {11, RFSYM_LINE_DEFINITION, RFSYM_LINE_DEFINED, 0, -1, "z", "", 8, ""},
      {12, RFSYM_LINE_DEFINITION, RFSYM_LINE_DROPPED, 9, 8, "y", "", 0, ""},
      {13, RFSYM_LINE_DEFINITION, RFSYM_LINE_DEFINED, 0, -1, "v", "", 0, ""},
  };
  std::vector<rfsym_read_line> lines = report(set);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const rfsym_read_line& l = lines[i];
    const LineCase& c = cases[i];
    SCOPED_TRACE("line " + std::to_string(c.line));
    EXPECT_EQ(l.line, c.line);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.outcome, c.outcome);
    EXPECT_EQ(l.code, c.code);
    EXPECT_EQ(l.offset, c.offset);
    EXPECT_STREQ(l.name, c.name);
    EXPECT_STREQ(l.missing, c.missing);
    EXPECT_EQ(l.warning, c.warning);
    if (c.warningText) {
      EXPECT_STREQ(l.warningText, c.warningText);
    }
    if (c.code == 0) {
      EXPECT_STREQ(l.message, "");
      EXPECT_STREQ(l.reason, "");
    }
  }
  EXPECT_STREQ(lines[5].message, "Symbol 'd' is not defined");
  EXPECT_STREQ(lines[6].message, "Symbol can not be defined again");
  EXPECT_STRNE(lines[11].reason, "");  // "Syntax error" says little: a reason of its own
  EXPECT_EQ(std::string(lines[9].warningText), dir.file("mixed.fr3"));
  // The report describes the read: the set holds the symbols of the defined lines.
  EXPECT_EQ(definitions(symbols(set)),
            (std::vector<std::string>{"a=1", "b=a*2; twice", "w=FOO(1)+a", "t=FREQTAB(3)",
                                      "z=1/0", "v=5"}));
}

TEST_F(ReadReport, TheReportBelongsToTheSetAndItsLastRead) {
  std::string path = write("one.sym", "a=1\nb=nope\n");
  int first = open(path, 0);
  int fresh = -1;
  ASSERT_EQ(rfsym_newSymbols(e, &fresh), RFSYM_OK);
  int count = -1;
  ASSERT_EQ(rfsym_readReportCount(e, fresh, &count), RFSYM_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(report(first).size(), 2u);

  // Reading again replaces it; clearing the set does not.
  ScratchDir::write(path, "a=1\n");
  ASSERT_EQ(rfsym_reloadSymbols(e, first), RFSYM_OK);
  ASSERT_EQ(report(first).size(), 1u);
  ASSERT_EQ(rfsym_clearSymbols(e, first), RFSYM_OK);
  EXPECT_EQ(report(first).size(), 1u);

  // A reload that fails keeps the report of the read before.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  if (::access(path.c_str(), R_OK) != 0) {
    EXPECT_EQ(rfsym_reloadSymbols(e, first), RFSYM_FAILED);
    EXPECT_EQ(report(first).size(), 1u);
  }
}

TEST_F(ReadReport, ReportExportsCheckWhatTheyAreGiven) {
  int set = open(write("two.sym", "a=1\nb=2\n"), 0);
  rfsym_read_line line;
  std::memset(&line, 0x5A, sizeof line);
  rfsym_read_line untouched = line;
  int count = 0;
  EXPECT_EQ(rfsym_readReportCount(nullptr, set, &count), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_readReportCount(e, set, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_readReportCount(e, 200, &count), RFSYM_BAD_SET);
  EXPECT_EQ(rfsym_readReportLine(e, set, 0, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_readReportLine(nullptr, set, 0, &line), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_readReportLine(e, 200, 0, &line), RFSYM_BAD_SET);
  for (int index : {-1, 2, 1 << 30}) {
    EXPECT_EQ(rfsym_readReportLine(e, set, index, &line), RFSYM_NO_SYMBOL) << index;
    EXPECT_EQ(std::memcmp(&line, &untouched, sizeof line), 0) << index;
  }
  EXPECT_EQ(rfsym_readReportLine(e, set, 1, &line), RFSYM_OK);
  EXPECT_STREQ(line.name, "b");
}

TEST_F(ReadReport, UndefinedFlagsAreRefusedBeforeAnythingIsRead) {
  std::string path = write("horn.sym", kHorn);
  int set = -1;
  EXPECT_EQ(rfsym_openSymbolsWith(e, path.c_str(), 2, &set), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_openSymbolsWith(e, path.c_str(), -1, &set), RFSYM_MISUSE);
  EXPECT_EQ(set, -1);
  set = open(path, 0);
  EXPECT_EQ(set, 0) << "a refused open took a slot";
  EXPECT_EQ(rfsym_reloadSymbolsWith(e, set, 4), RFSYM_MISUSE);
  EXPECT_EQ(symbols(set).size(), 2u);
}

// Without the option, through the plain form and with flags 0 alike, the
// failing line is dropped and every line that uses it.
TEST_F(ReadReport, WithoutTheOptionALineFailingWhereItIsReadIsDropped) {
  std::string path = write("horn.sym", kHorn);
  int plain = -1;
  ASSERT_EQ(rfsym_openSymbols(e, path.c_str(), &plain), RFSYM_OK);
  int flagged = open(path, 0);
  for (int set : {plain, flagged}) {
    EXPECT_EQ(definitions(symbols(set)), (std::vector<std::string>{"fc=6.557", "span=fc*2"}));
    std::vector<rfsym_read_line> lines = report(set);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].outcome, RFSYM_LINE_DROPPED);
    EXPECT_EQ(lines[1].code, RFSYM_ERR_OUT_OF_RANGE);
    EXPECT_EQ(lines[1].offset, 6);  // where ASIN stands
    EXPECT_EQ(lines[2].outcome, RFSYM_LINE_DROPPED);
    EXPECT_EQ(lines[2].code, RFSYM_ERR_UNDEFINED);
    EXPECT_STREQ(lines[2].missing, "ang");
  }
}

TEST_F(ReadReport, KeptLinesHoldNaNAndAreReportedWithTheirCause) {
  int set = open(write("horn.sym", kHorn), RFSYM_OPEN_KEEP_FAILING);
  EXPECT_EQ(lastCode(), 0) << "a kept line is reported, not left in the last error";
  std::vector<Symbol> s = symbols(set);
  ASSERT_EQ(definitions(s), (std::vector<std::string>{"fc=6.557", "ang=ASIN(fc/FREQ())",
                                                      "deg=ang*180/PI(1)", "span=fc*2"}));
  EXPECT_EQ(s[0].value, 6.557);
  EXPECT_TRUE(std::isnan(s[1].value));
  EXPECT_TRUE(std::isnan(s[2].value));
  EXPECT_EQ(s[3].value, 6.557 * 2);
  std::vector<rfsym_read_line> lines = report(set);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].outcome, RFSYM_LINE_KEPT);
  EXPECT_EQ(lines[1].code, RFSYM_ERR_OUT_OF_RANGE);
  EXPECT_EQ(lines[1].offset, 6);
  EXPECT_STREQ(lines[1].message, "Argument out of range");
  EXPECT_EQ(lines[2].outcome, RFSYM_LINE_KEPT);
  EXPECT_EQ(lines[2].code, RFSYM_ERR_UNDEFINED);
  EXPECT_STREQ(lines[2].missing, "ang");
  EXPECT_EQ(lines[2].offset, 4);
  EXPECT_EQ(lines[3].outcome, RFSYM_LINE_DEFINED);
  // Kept symbols are in the set by their names once the read is over.
  EXPECT_EQ(rfsym_isSymbol(e, set, "ang"), RFSYM_OK);
  EXPECT_EQ(rfsym_addSymbol(e, set, "ang", "1"), RFSYM_FAILED);
  EXPECT_EQ(lastCode(), RFSYM_ERR_REDEFINED);
}

// Only a fault of the evaluation where the line is read keeps a line: each
// other fault drops it as the plain reading does, also when the line uses
// a kept line.
TEST_F(ReadReport, TheOptionKeepsNoLineWithAFaultOfItsOwn) {
  struct Case {
    const char* line;
    int outcome;
    int code;
    const char* missing;
  };
  const Case cases[] = {
      {"ang=2", RFSYM_LINE_DROPPED, RFSYM_ERR_REDEFINED, ""},         // the kept line's name
      {"ang=ASIN(9)", RFSYM_LINE_DROPPED, RFSYM_ERR_REDEFINED, ""},   // and failing as well
      {"early=later*2", RFSYM_LINE_DROPPED, RFSYM_ERR_UNDEFINED, "later"},
      {"later=1", RFSYM_LINE_DEFINED, 0, ""},
      {"typo=ang+nosuch", RFSYM_LINE_DROPPED, RFSYM_ERR_UNDEFINED, "nosuch"},
      {"open=ang*(1", RFSYM_LINE_DROPPED, RFSYM_ERR_UNCLOSED_PAREN, ""},
      {"1x=ang", RFSYM_LINE_DROPPED, RFSYM_ERR_NAME_NOT_LETTER, ""},
      {"x-y=ang", RFSYM_LINE_DROPPED, RFSYM_ERR_NAME, ""},
      {"pole=1/(FREQ()-5)", RFSYM_LINE_KEPT, RFSYM_ERR_DIVISION_BY_ZERO, ""},
      {"both=ang+pole", RFSYM_LINE_KEPT, RFSYM_ERR_UNDEFINED, "ang"},
      // Evaluated with a kept value it would give 2: kept all the same.
      {"pick=IF(GT(ang,0),1,2)", RFSYM_LINE_KEPT, RFSYM_ERR_UNDEFINED, "ang"},
      {"log=LOG(FREQ()-5)", RFSYM_LINE_KEPT, RFSYM_ERR_OUT_OF_RANGE, ""},
      {"after=pick+1", RFSYM_LINE_KEPT, RFSYM_ERR_UNDEFINED, "pick"},
  };
  std::string text = "fc=6.557\nang=ASIN(fc/FREQ())\n";
  for (const Case& c : cases) text += std::string(c.line) + "\n";
  int set = open(write("faults.sym", text), RFSYM_OPEN_KEEP_FAILING);
  std::vector<rfsym_read_line> lines = report(set);
  ASSERT_EQ(lines.size(), 2 + std::size(cases));
  std::vector<std::string> expected = {"fc=6.557", "ang=ASIN(fc/FREQ())"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const rfsym_read_line& l = lines[i + 2];
    SCOPED_TRACE(c.line);
    EXPECT_EQ(l.outcome, c.outcome);
    EXPECT_EQ(l.code, c.code);
    EXPECT_STREQ(l.missing, c.missing);
    if (c.outcome != RFSYM_LINE_DROPPED) expected.push_back(c.line);
  }
  std::vector<Symbol> s = symbols(set);
  EXPECT_EQ(definitions(s), expected);
  for (const Symbol& sym : s)
    if (sym.name != "fc" && sym.name != "later") {
      EXPECT_TRUE(std::isnan(sym.value)) << sym.name;
    }

  // At a frequency where they evaluate, the kept lines hold numbers.
  ghz = 10;
  ASSERT_EQ(rfsym_recalculateSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(lastCode(), 0);
  double pick = 0;
  ASSERT_EQ(rfsym_getSymbolValue(e, set, "pick", &pick), RFSYM_OK);
  EXPECT_EQ(pick, 1.0);
}

// Opened where a line fails, with the option, or where it evaluates: the
// same set, and the same bits at every step of a sweep down and up.
TEST_F(ReadReport, AKeepingOpenWhereALineFailsGivesTheSetOfAnOpenWhereItEvaluates) {
  std::string path = write("horn.sym", kHorn);
  ghz = 5;
  int kept = open(path, RFSYM_OPEN_KEEP_FAILING);
  ghz = 15;
  int plain = open(path, 0);
  const std::vector<Symbol> opened = symbols(plain);
  ASSERT_EQ(definitions(symbols(kept)), definitions(opened));

  // At 5 the kept set's recalculation stops at the kept line, as any set's does.
  ghz = 5;
  ASSERT_EQ(rfsym_recalculateSymbols(e, kept), RFSYM_OK);
  EXPECT_EQ(lastCode(), RFSYM_ERR_OUT_OF_RANGE);
  EXPECT_EQ(errorSymbol(), "ang");
  clearLastError();
  // At 15 it holds what the open at 15 gave.
  ghz = 15;
  ASSERT_EQ(rfsym_recalculateSymbols(e, kept), RFSYM_OK);
  EXPECT_EQ(lastCode(), 0);
  std::vector<Symbol> now = symbols(kept);
  for (std::size_t i = 0; i < now.size(); ++i)
    EXPECT_EQ(std::memcmp(&now[i].value, &opened[i].value, sizeof(double)), 0) << now[i].name;

  std::vector<double> sweep;
  for (double f = 15; f >= 5; f -= 0.25) sweep.push_back(f);
  for (double f = 5; f <= 15; f += 0.25) sweep.push_back(f);
  int failed = 0;
  for (double f : sweep) {
    ghz = f;
    SCOPED_TRACE("at " + std::to_string(f));
    ASSERT_EQ(rfsym_recalculateSymbols(e, kept), RFSYM_OK);
    int keptCode = lastCode();
    clearLastError();
    ASSERT_EQ(rfsym_recalculateSymbols(e, plain), RFSYM_OK);
    int plainCode = lastCode();
    clearLastError();
    EXPECT_EQ(keptCode, plainCode);
    failed += keptCode != 0;
    std::vector<Symbol> a = symbols(kept), b = symbols(plain);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_EQ(std::memcmp(&a[i].value, &b[i].value, sizeof(double)), 0) << a[i].name;
  }
  EXPECT_GT(failed, 0) << "the sweep never reached a frequency where ang fails";
}

TEST_F(ReadReport, ASaveAfterAKeepingOpenWritesEveryLineBack) {
  std::string path = write("horn.sym", ">  1  2  3  0  5\n" + std::string(kHorn) + "bad=(\n");
  int set = open(path, RFSYM_OPEN_KEEP_FAILING);
  std::string copy = dir.file("copy.sym");
  ASSERT_EQ(rfsym_saveAsSymbols(e, set, copy.c_str()), RFSYM_OK);
  EXPECT_EQ(ScratchDir::read(copy),
            ">  1  2  3  0  5\r\nfc=6.557\r\nang=ASIN(fc/FREQ())\r\ndeg=ang*180/PI(1)\r\n"
            "span=fc*2\r\n");
}

TEST_F(ReadReport, AReloadTakesTheOptionToo) {
  std::string path = write("horn.sym", kHorn);
  int set = open(path, 0);
  ASSERT_EQ(symbols(set).size(), 2u);
  ASSERT_EQ(rfsym_reloadSymbolsWith(e, set, RFSYM_OPEN_KEEP_FAILING), RFSYM_OK);
  EXPECT_EQ(symbols(set).size(), 4u);
  EXPECT_EQ(report(set)[1].outcome, RFSYM_LINE_KEPT);
  ASSERT_EQ(rfsym_reloadSymbols(e, set), RFSYM_OK);
  EXPECT_EQ(symbols(set).size(), 2u);
  EXPECT_EQ(report(set)[1].outcome, RFSYM_LINE_DROPPED);
}

}  // namespace
}  // namespace rfsym::testing
