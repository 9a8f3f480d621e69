// FREQ and FREQTAB as expressions see them, through calculateExpression.
#include <string>

#include "freq_fixture.h"

namespace rfsym::testing {
namespace {

// Evaluates expressions and symbols that use FREQ and FREQTAB through the public functions, with
// table files on disk and a simulated host supplying the frequency. A lookup that fails counts as
// 0 and leaves a last error while the call itself still returns 0, so value, status and last error
// are checked separately. The symbol tests add the time dimension: values change on recalculation,
// table contents on reload.
struct ExpressionCase {
  double f;
  const char* text;
  double value;
  int lastError;  // 0: none; FREQTAB's warnings never fail the evaluation
};

// At 3, halfway between the rows for 2 and 4, column 1 gives 20 + (40 - 20) * (3 - 2) / (4 - 2) =
// 30. Outside the rows the nearest end holds: 0.5 gives 10 and 9 gives 40. Column 0 returns the
// frequency held to the same range, so 9 becomes 4. Arguments are cut to whole numbers, and the
// column defaults to 1.
const ExpressionCase kExpressions[] = {
    {3, "FREQTAB(4, 1)", 30, 0},
    {3, "FREQTAB(4, 2)", 300, 0},
    {3, "FREQTAB(4)", 30, 0},
    {3, "freqtab( 4 , 2 )", 300, 0},
    {3, "FREQTAB(4.9, 1.7)", 30, 0},
    {3, "FREQTAB(4, 1, 99)", 30, 0},  // further arguments are ignored
    {0.5, "FREQTAB(4,1)", 10, 0},
    {1, "FREQTAB(4,1)", 10, 0},
    {2, "FREQTAB(4,1)", 20, 0},
    {4, "FREQTAB(4,1)", 40, 0},
    {9, "FREQTAB(4,1)", 40, 0},
    {3, "FREQTAB(4, 0)", 3, 0},
    {9, "FREQTAB(4, 0)", 4, 0},
    {3, "2*FREQ() + FREQTAB(4, 1)", 36, 0},
    {3, "FREQTAB(2*2, FREQTAB(4, 0) - 2)", 30, 0},
    {3, "FREQ()", 3, 0},
    {3, "FREQTAB(4, 3)", 0, 109},
    {3, "FREQTAB(4, -1)", 0, 108},
    {3, "FREQTAB(4, -3000000000)", 0, 108},  // beyond an int, still negative
    {3, "FREQTAB(7, -10^400)", 0, 108},      // minus infinity; no file needed
    {3, "FREQTAB(4, 3000000000)", 0, 109},
    {3, "FREQTAB(-1, 1)", 0, 102},
    {3, "FREQTAB(7, 1) + 1", 1, 101},
    {3, "FREQTAB(4, 3) + FREQTAB(4, 1)", 30, 109},  // a later success keeps the warning
};

class FreqExpressionTest : public FreqTest {
 protected:
  int set = -1;
  void SetUp() override {
    FreqTest::SetUp();
    write("filter.fr4", "1 10 100\n2 20 200\n4 40 400\n");
    // The set file itself is never written; opening still succeeds, and its name is what leads to
    // filter.fr4.
    set = openSet("filter.sym");
  }
  double calculate(const char* text, int expectedStatus = 0) const {
    // Starts at a value no case expects, so a result left unwritten is noticed.
    double v = -1.0;
    EXPECT_EQ(calculateExpression(set, text, &v), expectedStatus) << text;
    return v;
  }
};

TEST_F(FreqExpressionTest, ValuesAndWarnings) {
  FreqFunction(hostFrequency);
  for (const ExpressionCase& c : kExpressions) {
    SCOPED_TRACE(c.text);
    host.frequency = c.f;
    // A success does not clear an earlier warning, so without this the 109 of one case would leak
    // into the next.
    e().error.set(0);
    EXPECT_EQ(calculate(c.text), c.value);
    EXPECT_EQ(lastError(), c.lastError);
  }
}

TEST_F(FreqExpressionTest, MissingTableIsReportedAfterASuccessfulEvaluation) {
  EXPECT_EQ(calculate("FREQTAB(7, 1) + 1"), 1.0);
  int code = 0;
  // Fetching the message also clears it, which lets the final check see that the second evaluation
  // raised nothing new.
  EXPECT_EQ(lastMessage(&code), "Read frequency file - No File ");
  EXPECT_EQ(code, 101);
  write("filter.fr7", "1 5\n");  // read at the next use
  EXPECT_EQ(calculate("FREQTAB(7, 1) + 1"), 6.0);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(FreqExpressionTest, WithoutCallbackTheFrequencyIsZero) {
  EXPECT_EQ(calculate("FREQ()"), 0.0);
  // Frequency 0 lies below the first row, so that row's 10 is returned.
  EXPECT_EQ(calculate("FREQTAB(4, 1)"), 10.0);
  FreqFunction(hostFrequency);
  host.frequency = 3;
  EXPECT_EQ(calculate("FREQ()"), 3.0);
  FreqFunction(nullptr);
  EXPECT_EQ(calculate("FREQ()"), 0.0);
  EXPECT_EQ(calculate("FREQTAB(4, 2)"), 100.0);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(FreqExpressionTest, EachSetEvaluatesWithItsOwnTables) {
  write("other/filter.fr4", "1 -10\n4 -40\n");
  int other = openSet("other/filter.sym");
  FreqFunction(hostFrequency);
  host.frequency = 2;
  double v = 0;
  // The sets are used in turn, returning to the first, to show that neither lookup disturbs the
  // other's table. At 2 the first has a row of its own, while the other interpolates: -10 - 30 *
  // (2 - 1) / (4 - 1) = -20.
  ASSERT_EQ(calculateExpression(set, "FREQTAB(4)", &v), 0);
  EXPECT_EQ(v, 20.0);
  ASSERT_EQ(calculateExpression(other, "FREQTAB(4)", &v), 0);
  EXPECT_EQ(v, -20.0);
  ASSERT_EQ(calculateExpression(set, "FREQTAB(4)", &v), 0);
  EXPECT_EQ(v, 20.0);
}

}  // namespace
}  // namespace rfsym::testing

namespace rfsym::testing {
namespace {

// Symbols that use tables: their values follow the frequency at each
// recalculation, and follow an edited table file once the set is reloaded.
class FreqSymbolTest : public FreqTest {
 protected:
  void SetUp() override {
    FreqTest::SetUp();
    write("filter.fr4", "1 10 100\n2 20 200\n4 40 400\n");
    write("filter.sym", "loss=FREQTAB(4, 2)\ntwice=2*loss\n");
    // Has to come before a test opens the set, because the symbols are already calculated then:
    // loss is 300 with no recalculation.
    FreqFunction(hostFrequency);
    host.frequency = 3;
  }
  static double value(int set, const char* name) {
    double v = -1.0;
    EXPECT_EQ(getSymbolValue(set, name, &v), 0) << name;
    return v;
  }
};

TEST_F(FreqSymbolTest, ValuesFollowTheFrequencyAtRecalculation) {
  int set = openSet("filter.sym");
  EXPECT_EQ(value(set, "loss"), 300.0);
  EXPECT_EQ(value(set, "twice"), 600.0);
  host.frequency = 2;
  EXPECT_EQ(value(set, "twice"), 600.0);  // nothing follows by itself
  // Refreshes dependent symbols too: loss becomes 200, and twice follows with 400.
  ASSERT_EQ(recalculateSymbols(set), 0);
  EXPECT_EQ(value(set, "loss"), 200.0);
  EXPECT_EQ(value(set, "twice"), 400.0);
}

TEST_F(FreqSymbolTest, EditedTableShowsAfterReload) {
  int set = openSet("filter.sym");
  write("filter.fr4", "1 1 1\n4 4 4\n");
  ASSERT_EQ(recalculateSymbols(set), 0);
  EXPECT_EQ(value(set, "loss"), 300.0);  // the cached table
  // Drops the cached table, so the edited file is read: 1 + (4 - 1) * (3 - 1) / (4 - 1) = 3.
  ASSERT_EQ(reloadSymbols(set), 0);
  EXPECT_EQ(value(set, "loss"), 3.0);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(FreqSymbolTest, MissingTableOnlyWarns) {
  int set = openSet("filter.sym");
  // The missing table contributes 0, so x equals loss and adding it succeeds.
  ASSERT_EQ(addSymbol(set, "x", "FREQTAB(9, 1) + loss"), 0);
  EXPECT_EQ(value(set, "x"), 300.0);
  int code = 0;
  EXPECT_EQ(lastMessage(&code), "Read frequency file - No File ");
  EXPECT_EQ(code, 101);
}

}  // namespace
}  // namespace rfsym::testing
