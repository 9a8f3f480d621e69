// FREQTAB: interpolation at the host's frequency, its warnings, and the
// host callbacks.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "freq_fixture.h"

namespace rfsym::testing {
namespace {

using namespace frequency;  // the result codes

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Table 4 with the rows 1 10 100, 2 20 200, 4 40 400 and the host's
// frequency callback registered.
class Table4Test : public FreqTest {
 protected:
  void SetUp() override {
    FreqTest::SetUp();
    write("filter.fr4", "1 10 100\n2 20 200\n4 40 400\n");
    openSet("filter.sym");
    FreqFunction(hostFrequency);
  }
};

struct LookupCase {
  double f, n, c;
  double expected;
  int lastError;  // 0: none
};

const LookupCase kLookups[] = {
    {3, 4, 1, 30, 0},      {3, 4, 2, 300, 0},    {1.5, 4, 1, 15, 0},   {2.5, 4, 2, 250, 0},
    {0.5, 4, 1, 10, 0},    {1, 4, 1, 10, 0},     {2, 4, 1, 20, 0},     {2, 4, 2, 200, 0},
    {4, 4, 1, 40, 0},      {9, 4, 1, 40, 0},     {-5, 4, 1, 10, 0},    {kNaN, 4, 1, 10, 0},
    {kInf, 4, 2, 400, 0},  {-kInf, 4, 2, 100, 0},
    {3, 4, 0, 3, 0},       {9, 4, 0, 4, 0},      {0, 4, 0, 1, 0},      // column 0: f held in range
    {3, 4.9, 1.7, 30, 0},  {3, 4, 2.99, 300, 0},
    {3, 4, 3, 0, 109},     {3, 4, 1e6, 0, 109},  {3, 4, -1, 0, 108},   {3, 4, -7.5, 0, 108},
    {3, -1, 1, 0, 102},    {3, -3.5, 1, 0, 102},
    {3, 4, kNaN, 0, 109},  {3, 4, kInf, 0, 109}, {3, 4, 1e10, 0, 109}, {3, 4, 2147483648.0, 0, 109},
    // a negative column is 108 however large: only a positive one beyond an
    // int goes on to the table
    {3, 4, -kInf, 0, 108}, {3, 4, -3e9, 0, 108}, {3, 4, -1e300, 0, 108},
    {3, 4, -2147483648.0, 0, 108}, {3, 4, -2147483649.0, 0, 108}, {3, 4, -0.999, 3, 0},
    {3, kNaN, 1, 0, 102},  {3, kInf, 1, 0, 102}, {3, -kInf, 1, 0, 102}, {3, 4294967300.0, 1, 0, 102},
    {3, kNaN, -1, 0, 108},  // the column is tested first
};

TEST_F(Table4Test, ValuesAndWarnings) {
  for (const LookupCase& c : kLookups) {
    SCOPED_TRACE("f=" + std::to_string(c.f) + " n=" + std::to_string(c.n) + " c=" + std::to_string(c.c));
    host.frequency = c.f;
    e().error.set(0);
    EXPECT_EQ(freqTab(c.n, c.c), c.expected);
    EXPECT_EQ(lastError(), c.lastError);
  }
}

TEST_F(Table4Test, ColumnMinusHalfIsColumnZero) {
  host.frequency = 3;
  EXPECT_EQ(freqTab(4, -0.5), 3.0);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(Table4Test, NegativeTableMinusHalfIsTableZero) {
  write("filter.fr0", "1 7\n");
  EXPECT_EQ(freqTab(-0.5, 1), 7.0);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(Table4Test, BadTableNumbersAddNothingToTheCache) {
  for (double n : {-1.0, -0.5 - 1, kNaN, kInf, -kInf, 1e300, 2147483648.0, -2147483649.0}) {
    SCOPED_TRACE(n);
    freqTab(n, 1);
    EXPECT_EQ(lastError(), 102);
    EXPECT_EQ(e().cache().head, nullptr);
  }
}

TEST_F(Table4Test, LargestIntTableNumberIsATable) {
  write("filter.fr2147483647", "1 5\n");
  EXPECT_EQ(freqTab(2147483647.9, 1), 5.0);
  EXPECT_EQ(lastError(), 0);
  write("filter.fr0", "1 6\n");  // the smallest int cuts to itself: a negative table
  freqTab(-2147483648.5, 1);
  EXPECT_EQ(lastError(), 102);
}

// The column is tested before the file is read, the file before the host is
// asked; a failed lookup never calls the host, a good one calls it once.
struct OrderCase {
  const char* label;
  double n, c;
  int lastError;
  int calls;
  bool tableRead;
};

const OrderCase kOrders[] = {
    {"found", 4, 1, 0, 1, true},
    {"negative column: file not read", 4, -1, 108, 0, false},
    {"column beyond an int, negative: file not read", 4, -3e9, 108, 0, false},
    {"column minus infinity: file not read", 4, -kInf, 108, 0, false},
    {"negative column, missing file: not opened", 5, -3e9, 108, 0, false},
    {"column beyond an int, positive: file read", 4, 3e9, 109, 0, true},
    {"missing column: file read", 4, 3, 109, 0, true},
    {"missing file", 5, 1, 101, 0, false},
    {"negative table", -1, 1, 102, 0, false},
};

TEST_F(Table4Test, OrderOfEffects) {
  for (const OrderCase& c : kOrders) {
    SCOPED_TRACE(c.label);
    clearFreqTables(e());
    host.calls = 0;
    e().error.set(0);
    freqTab(c.n, c.c);
    EXPECT_EQ(lastError(), c.lastError);
    EXPECT_EQ(host.calls, c.calls);
    const FreqTable* t = c.n >= 0 ? table(static_cast<int>(c.n)) : nullptr;
    EXPECT_EQ(t != nullptr, c.n >= 0);  // FREQTAB made the record
    EXPECT_EQ(t && t->hasRows(), c.tableRead);
  }
}

TEST_F(Table4Test, WarningStaysAfterALaterSuccess) {
  host.frequency = 3;
  freqTab(4, 3);
  EXPECT_EQ(freqTab(4, 1), 30.0);
  EXPECT_EQ(lastError(), 109);
}

TEST_F(Table4Test, NoCallbackMeansFrequencyZero) {
  FreqFunction(nullptr);
  host.frequency = 3;
  EXPECT_EQ(frequencyNow(), 0.0);
  EXPECT_EQ(freqTab(4, 1), 10.0);
  EXPECT_EQ(host.calls, 0);
  FreqFunction(hostFrequency);
  EXPECT_EQ(frequencyNow(), 3.0);
  FreqFunction(nullptr);  // removing it again makes FREQ 0 again
  EXPECT_EQ(frequencyNow(), 0.0);
}

TEST_F(Table4Test, HostIsAskedAfreshAtEveryUse) {
  for (double f : {1.0, 3.0, 2.0, 3.0}) {
    host.frequency = f;
    EXPECT_EQ(frequencyNow(), f);
    EXPECT_EQ(freqTab(4, 0), f);
  }
  EXPECT_EQ(host.calls, 8);
}

TEST_F(Table4Test, CallbacksOutliveTheSets) {
  TraceFunction(hostTrace);
  ASSERT_EQ(closeSymbols(0), 0);
  int set = -1, count = 0;
  ASSERT_EQ(newSymbols(&set), 0);
  host.frequency = 2.5;
  EXPECT_EQ(frequencyNow(), 2.5);
  EXPECT_EQ(e().callbacks.trace.plain, hostTrace);
  ASSERT_EQ(getSymbolsCount(set, &count), 0);
  openSet("filter.sym");
  EXPECT_EQ(freqTab(4, 1), 25.0);
  EXPECT_EQ(host.traces, 0);  // stored, never called
  TraceFunction(nullptr);
  EXPECT_EQ(e().callbacks.trace.plain, nullptr);
}

// Each failing FREQTAB leaves 100 plus its code; getLastErrorMsg gives the
// code's message once, then clears it.
struct MessageCase {
  const char* table;  // content of filter.fr1; null: no file
  double n, c;
  int code;
  const char* message;
};

const MessageCase kMessages[] = {
    {nullptr, 1, 1, 101, "Read frequency file - No File "},
    {"1 10\n", -1, 1, 102, "Read frequency file - No Structure"},
    {"1 10 20\n2 11\n", 1, 1, 104, "Read frequency file - Bad file format"},
    {"\n\n", 1, 1, 105, "Read frequency file - Empty file"},
    {"1\n2\n", 1, 0, 105, "Read frequency file - Empty file"},
    {"-1 10\n", 1, 1, 106, "Read frequency file - Negative frequency"},
    {"2 10\n1 20\n", 1, 1, 107, "Read frequency file - Frequency array non-increasing"},
    {"1 10\n", 1, -1, 108, "Syntax error"},
    {"1 10\n", 1, 2, 109, "Syntax error"},
};

TEST_F(FreqTest, FailingLookupsLeaveTheirMessages) {
  for (const MessageCase& m : kMessages) {
    SCOPED_TRACE(m.code);
    rfsym::resetEngine();
    remove("filter.fr1");
    if (m.table) write("filter.fr1", m.table);
    openSet("filter.sym");
    EXPECT_EQ(freqTab(m.n, m.c), 0.0);
    int code = 0;
    EXPECT_EQ(lastMessage(&code), m.message);
    EXPECT_EQ(code, m.code);
    EXPECT_EQ(lastMessage(&code), "");
    EXPECT_EQ(code, 0);
  }
}

TEST_F(FreqTest, OneColumnTableAnswersColumnZeroOnlyUntilReloaded) {
  write("filter.fr0", "1\n2\n4\n");
  int set = openSet("filter.sym");
  FreqFunction(hostFrequency);
  host.frequency = 3;
  EXPECT_EQ(freqTab(0, 0), 0.0);
  EXPECT_EQ(lastError(), 105);  // the first read reports the one column
  e().error.set(0);
  EXPECT_EQ(freqTab(0, 0), 3.0);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(freqTab(0, 1), 0.0);
  EXPECT_EQ(lastError(), 109);
  // Unlike a table that failed, it keeps its rows: a file put right is not
  // read until the set is reloaded.
  write("filter.fr0", "1 10\n2 20\n4 40\n");
  e().error.set(0);
  EXPECT_EQ(freqTab(0, 1), 0.0);
  EXPECT_EQ(lastError(), 109);
  ASSERT_EQ(reloadSymbols(set), 0);
  e().error.set(0);
  EXPECT_EQ(freqTab(0, 1), 30.0);
  EXPECT_EQ(lastError(), 0);
}

// The interval found must be the one a scan from the first row finds, and
// the value the formula p + ((q - p) * (f - x0)) / (x1 - x0) in that order.
double scanLookup(const std::vector<double>& freq, const std::vector<double>& col, double f) {
  std::size_t last = freq.size() - 1;
  if (!(f > freq[0])) return col[0];
  if (!(f < freq[last])) return col[last];
  for (std::size_t i = 1; i <= last; ++i)
    if (freq[i - 1] <= f && f < freq[i]) {
      double x0 = freq[i - 1], x1 = freq[i], p = col[i - 1], q = col[i];
      return p + ((q - p) * (f - x0)) / (x1 - x0);
    }
  return kNaN;
}

std::string shortest(double v) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

TEST_F(FreqTest, LookupMatchesARowByRowScanBitForBit) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> step(1e-3, 7.0), value(-1e3, 1e3);
  std::vector<double> freq, col;
  std::string text;
  double f = step(random);
  for (int i = 0; i < 2000; ++i, f += step(random)) {
    freq.push_back(f);
    col.push_back(value(random));
    text += shortest(f) + "\t" + shortest(col.back()) + "\n";
  }
  write("filter.fr1", text);
  openSet("filter.sym");
  FreqFunction(hostFrequency);
  std::vector<double> probes = {0.0, freq.front(), freq.back(), freq.back() + 1, kNaN};
  for (std::size_t i = 0; i + 1 < freq.size(); ++i) {
    probes.push_back(freq[i]);
    probes.push_back(freq[i] + (freq[i + 1] - freq[i]) / 3);
    probes.push_back(std::nextafter(freq[i + 1], 0.0));
  }
  for (double probe : probes) {
    host.frequency = probe;
    double expected = scanLookup(freq, col, probe);
    double got = freqTab(1, 1);
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "f=" << shortest(probe);
  }
  EXPECT_EQ(lastError(), 0);
}

}  // namespace
}  // namespace rfsym::testing

namespace rfsym::testing {
namespace {

// A host callback that, against the rules, changes the sets while FREQTAB
// waits for the frequency: a change or release is refused with 27 and
// changes nothing, and a new set made current does not take the lookup to
// its own (empty) cache.
struct ReentryCase {
  const char* label;
  void (*reenter)();
  int lastError;
  int answer;  // what the reentering call answered
};
int reentryAnswer = -1;

int reentrySet = -1;
void (*reentry)() = nullptr;
double reenteringFrequency() {
  reentry();
  return 3.0;
}

const ReentryCase kReentries[] = {
    {"clearSymbols", [] { reentryAnswer = clearSymbols(reentrySet); }, 27, 1},
    {"reloadSymbols", [] { reentryAnswer = reloadSymbols(reentrySet); }, 27, 1},
    {"closeSymbols", [] { reentryAnswer = closeSymbols(reentrySet); }, 27, 1},
    {"another set current",
     [] {
       int other = -1;
       reentryAnswer = newSymbols(&other);
     },
     0, 0},
};

TEST_F(FreqTest, CallbackThatReleasesTheTableDoesNotBreakTheLookup) {
  for (const ReentryCase& c : kReentries) {
    SCOPED_TRACE(c.label);
    rfsym::resetEngine();
    write("filter.fr4", "1 10\n4 40\n");
    reentrySet = openSet("filter.sym");
    reentry = c.reenter;
    FreqFunction(reenteringFrequency);
    reentryAnswer = -1;
    EXPECT_EQ(freqTab(4, 1), 30.0);  // the table, at the callback's 3.0
    EXPECT_EQ(lastError(), c.lastError);
    EXPECT_EQ(reentryAnswer, c.answer);
    FreqFunction(nullptr);
    EXPECT_EQ(freqTab(4, 1), 10.0) << "the set and its table are still there";
  }
}

}  // namespace
}  // namespace rfsym::testing
