// Every export meets what a careless or hostile host can hand it: set indices
// that name nothing, null pointers, sizes below one, megabyte texts, huge
// names and nesting at the parser's window.  The answer is always a status.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "reliability/host.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {
namespace {

// The tests call the library's exports with bad arguments and check the status, the output
// buffers, the last error and the state of a small symbol set. Most take their calls from tables
// of lambdas that receive the set index when they run, so one loop can treat many exports alike.
// BadInputTest prepares the set for each test, with a = 1 and b = a*2, and snapshot() turns it
// into text for a comparison before and after. The last error is shared between calls and cleared
// when read, so tests either drain it or plant a known failure before the call they look at.
double hostFrequency() { return 3.0; }
void hostTrace() {}

// What the exports may write; every field starts as a sentinel so that a
// write where none is allowed shows.
struct Outputs {
  // The sentinels are compared exactly, which works because the same constant is stored and
  // compared with no arithmetic in between.
  static constexpr double kDouble = -12345.678;
  static constexpr int kInt = -777;
  double d = kDouble;
  int i = kInt;
  int units[5] = {kInt, kInt, kInt, kInt, kInt};
  // Filled completely with '#' and without a terminator, so it has to be compared byte by byte and
  // not as a C string.
  char text[16];
  Outputs() { std::memset(text, '#', sizeof text); }
  bool untouched() const {
    for (int u : units)
      if (u != kInt) return false;
    for (char c : text)
      if (c != '#') return false;
    return d == kDouble && i == kInt;
  }
};

// The lambda brings exports of different signatures to one shape. Rows whose export has no output
// ignore the Outputs argument.
struct SetCall {
  const char* name;
  std::function<int(int, Outputs&)> call;
};

const char* const kNames[] = {"a", "b"};
const double kValues[] = {1.0, 2.0};
const int kUnits[5] = {1, 2, 3, 4, 5};

// One row per export that takes a set index; reduceExpression ignores it.
std::vector<SetCall> setCalls() {
  using O = Outputs;
  // Apart from the set index the arguments are ordinary ones, such as the existing symbol a,
  // position 0 and buffers with their true size, so a rejection can be put down to the index.
  // getSymbolDependency gets 15 for the 16-byte buffer because its length leaves out the
  // terminator.
  return {
      {"closeSymbols", [](int s, O&) { return closeSymbols(s); }},
      {"reloadSymbols", [](int s, O&) { return reloadSymbols(s); }},
      {"clearSymbols", [](int s, O&) { return clearSymbols(s); }},
      {"saveSymbols", [](int s, O&) { return saveSymbols(s); }},
      {"saveAsSymbols", [](int s, O&) { return saveAsSymbols(s, "/nonexistent/x.sym"); }},
      {"recalculateSymbols", [](int s, O&) { return recalculateSymbols(s); }},
      {"getSymbolsCount", [](int s, O& o) { return getSymbolsCount(s, &o.i); }},
      {"getSymbolValue", [](int s, O& o) { return getSymbolValue(s, "a", &o.d); }},
      {"getSymbolValueX", [](int s, O& o) { return getSymbolValueX(s, 0, &o.d); }},
      {"setSymbolValue", [](int s, O&) { return setSymbolValue(s, "a", 5.0); }},
      {"setSymbolValueX", [](int s, O&) { return setSymbolValueX(s, 0, 5.0); }},
      {"getSymbolExpression",
       [](int s, O& o) { return getSymbolExpression(s, "a", o.text, sizeof o.text); }},
      {"getSymbolExpressionX",
       [](int s, O& o) { return getSymbolExpressionX(s, 0, o.text, sizeof o.text); }},
      {"setSymbolExpression", [](int s, O&) { return setSymbolExpression(s, "a", "4"); }},
      {"setSymbolExpressionX", [](int s, O&) { return setSymbolExpressionX(s, 0, "4"); }},
      {"getSymbolIndex", [](int s, O& o) { return getSymbolIndex(s, "a", &o.i); }},
      {"getSymbolName", [](int s, O& o) { return getSymbolName(s, 0, o.text, sizeof o.text); }},
      {"isSymbol", [](int s, O&) { return isSymbol(s, "a"); }},
      {"isBasicSymbol", [](int s, O&) { return isBasicSymbol(s, "a"); }},
      {"firstCurrentSymbol", [](int s, O&) { return firstCurrentSymbol(s); }},
      {"lastCurrentSymbol", [](int s, O&) { return lastCurrentSymbol(s); }},
      {"findCurrentSymbol", [](int s, O&) { return findCurrentSymbol(s, "a"); }},
      {"findCurrentSymbolX", [](int s, O&) { return findCurrentSymbolX(s, 1); }},
      {"prevCurrentSymbol", [](int s, O&) { return prevCurrentSymbol(s); }},
      {"nextCurrentSymbol", [](int s, O&) { return nextCurrentSymbol(s); }},
      {"setCurrentSymbol", [](int s, O&) { return setCurrentSymbol(s, "q=1"); }},
      {"clearCurrentSymbol", [](int s, O&) { return clearCurrentSymbol(s); }},
      {"getCurrentSymbolName",
       [](int s, O& o) { return getCurrentSymbolName(s, o.text, sizeof o.text); }},
      {"getCurrentSymbolIndex", [](int s, O& o) { return getCurrentSymbolIndex(s, &o.i); }},
      {"getCurrentSymbolValue", [](int s, O& o) { return getCurrentSymbolValue(s, &o.d); }},
      {"getCurrentSymbolExpression",
       [](int s, O& o) { return getCurrentSymbolExpression(s, o.text, sizeof o.text); }},
      {"addSymbol", [](int s, O&) { return addSymbol(s, "q", "1"); }},
      {"newSymbolBeforeCurrent", [](int s, O&) { return newSymbolBeforeCurrent(s); }},
      {"newSymbolAfterCurrent", [](int s, O&) { return newSymbolAfterCurrent(s); }},
      {"insertSymbolBeforeCurrent",
       [](int s, O&) { return insertSymbolBeforeCurrent(s, "q", "1"); }},
      {"insertSymbolAfterCurrent",
       [](int s, O&) { return insertSymbolAfterCurrent(s, "q", "1"); }},
      {"insertSymbolBefore", [](int s, O&) { return insertSymbolBefore(s, 0, "q", "1"); }},
      {"insertSymbolAfter", [](int s, O&) { return insertSymbolAfter(s, 0, "q", "1"); }},
      {"deleteCurrentSymbol", [](int s, O&) { return deleteCurrentSymbol(s); }},
      {"getSymbolUnit", [](int s, O& o) { return getSymbolUnit(s, o.units); }},
      {"setSymbolUnit", [](int s, O&) { return setSymbolUnit(s, kUnits); }},
      {"calculateExpression", [](int s, O& o) { return calculateExpression(s, "1+a", &o.d); }},
      {"evaluateExpression",
       [](int s, O& o) { return evaluateExpression(s, "x+1", "x", 2.0, &o.d); }},
      {"evaluateExpressionMP",
       [](int s, O& o) { return evaluateExpressionMP(s, "a+b", 2, kNames, kValues, &o.d); }},
      {"typeExpression", [](int s, O& o) { return typeExpression(s, "a+1", &o.i); }},
      {"inExpression", [](int s, O&) { return inExpression(s, "a", "a+1"); }},
      {"replaceExpression",
       [](int s, O& o) { return replaceExpression(s, "a", "z", "a+1", o.text, sizeof o.text); }},
      {"getSymbolDependency",
       [](int s, O& o) { return getSymbolDependency(s, "a", o.text, sizeof o.text - 1, &o.i); }},
  };
}

class BadInputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a
    // half-built set. The values a = 1 and b = 2 are what the expected numbers further down are
    // worked out from.
    ASSERT_EQ(RFSYM_OK, newSymbols(&set_));
    ASSERT_EQ(RFSYM_OK, addSymbol(set_, "a", "1"));
    ASSERT_EQ(RFSYM_OK, addSymbol(set_, "b", "a*2"));
    ASSERT_EQ(RFSYM_OK, firstCurrentSymbol(set_));
    // Clears whatever the preparation left, so a test that reads the last error sees its own.
    takeLastError();
  }

  // The set as the host sees it: names, values and the current position.
  std::string snapshot() {
    // For the prepared set the text starts "a=1.000000;b=2.000000;" and goes on with @ and the
    // current position. Expressions and units are not in it, and values are compared to six
    // decimals.
    std::string s;
    int count = -1, current = -1;
    // With -1 the loop below does not run if the count could not be read.
    EXPECT_EQ(RFSYM_OK, getSymbolsCount(set_, &count));
    for (int i = 0; i < count; ++i) {
      char name[64];
      double v = 0;
      EXPECT_EQ(RFSYM_OK, getSymbolName(set_, i, name, sizeof name));
      EXPECT_EQ(RFSYM_OK, getSymbolValueX(set_, i, &v));
      s += std::string(name) + "=" + std::to_string(v) + ";";
    }
    // Without a current symbol the @ part is missing, so a lost position changes the text just as
    // a moved one does.
    if (getCurrentSymbolIndex(set_, &current) == RFSYM_OK) s += "@" + std::to_string(current);
    return s;
  }

  int set_ = -1;
};

// A set index that names no open set gives 32, writes nothing, and leaves the
// open sets and the selection as they were.
TEST_F(BadInputTest, EveryExportRejectsASetIndexThatNamesNoSet) {
  // This index was valid a moment ago, so it tests that closing a set really retires its number,
  // which a check of the range alone would not catch.
  int closed = -1;
  ASSERT_EQ(RFSYM_OK, newSymbols(&closed));
  ASSERT_EQ(RFSYM_OK, closeSymbols(closed));
  const std::string before = snapshot();
  const int badIndices[] = {-2, 256, INT_MIN, INT_MAX, closed};
  for (const SetCall& row : setCalls()) {
    for (int bad : badIndices) {
      SCOPED_TRACE(std::string(row.name) + " with set " + std::to_string(bad));
      ASSERT_EQ(RFSYM_OK, isSymbol(set_, "a"));  // the good set is current
      // Taken after the good set has been selected, so a rejected call that moved the selection
      // before it noticed the bad index is caught below.
      const int current = rfsym::defaultEngine().sets.current;
      // Fresh sentinels for every call, so a stray write is charged to the export that made it.
      Outputs out;
      EXPECT_EQ(RFSYM_BAD_SET, row.call(bad, out));
      EXPECT_TRUE(out.untouched());
      EXPECT_EQ(current, rfsym::defaultEngine().sets.current);
    }
  }
  EXPECT_EQ(before, snapshot());
}

// reduceExpression does not look at the set index at all.
TEST_F(BadInputTest, ReduceIgnoresTheSetIndex) {
  // These are the indices that the other exports answer with RFSYM_BAD_SET. Here the result is the
  // same text each time.
  for (int bad : {-2, 256, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(bad);
    char buffer[32];
    EXPECT_EQ(RFSYM_OK, reduceExpression(bad, "2*a", buffer, sizeof buffer));
    EXPECT_STREQ("|*a|2| 2", buffer);
  }
}

// Unlike SetCall there is no Outputs argument, because the pointer under test is null and fixed
// inside each lambda.
struct MisuseCall {
  const char* name;
  std::function<int(int)> call;
};

// One row per null pointer the library would have to write through (or read
// an array from).
std::vector<MisuseCall> nullPointerCalls() {
  // Static, because the lambdas run after this function has returned, and because a lambda may use
  // a static local without capturing it. The rows share these buffers and no test looks at their
  // content.
  static char buf[16];
  static double d;
  static int i;
  // Each row passes one null pointer and keeps its other arguments usable, with sizes of 8 or
  // more, so that the null alone explains the answer.
  return {
      {"openSymbols", [](int) { return openSymbols("/nonexistent/x.sym", nullptr); }},
      {"newSymbols", [](int) { return newSymbols(nullptr); }},
      {"getSymbolsCount", [](int s) { return getSymbolsCount(s, nullptr); }},
      {"getSymbolValue", [](int s) { return getSymbolValue(s, "a", nullptr); }},
      {"getSymbolValueX", [](int s) { return getSymbolValueX(s, 0, nullptr); }},
      {"getSymbolExpression", [](int s) { return getSymbolExpression(s, "a", nullptr, 8); }},
      {"getSymbolExpressionX", [](int s) { return getSymbolExpressionX(s, 0, nullptr, 8); }},
      {"getSymbolIndex", [](int s) { return getSymbolIndex(s, "a", nullptr); }},
      {"getSymbolName", [](int s) { return getSymbolName(s, 0, nullptr, 8); }},
      {"getCurrentSymbolName", [](int s) { return getCurrentSymbolName(s, nullptr, 8); }},
      {"getCurrentSymbolIndex", [](int s) { return getCurrentSymbolIndex(s, nullptr); }},
      {"getCurrentSymbolValue", [](int s) { return getCurrentSymbolValue(s, nullptr); }},
      {"getCurrentSymbolExpression",
       [](int s) { return getCurrentSymbolExpression(s, nullptr, 8); }},
      {"getSymbolUnit", [](int s) { return getSymbolUnit(s, nullptr); }},
      {"setSymbolUnit", [](int s) { return setSymbolUnit(s, nullptr); }},
      {"calculateExpression", [](int s) { return calculateExpression(s, "1", nullptr); }},
      {"evaluateExpression",
       [](int s) { return evaluateExpression(s, "x", "x", 1.0, nullptr); }},
      {"evaluateExpressionMP result",
       [](int s) { return evaluateExpressionMP(s, "a", 2, kNames, kValues, nullptr); }},
      {"evaluateExpressionMP names",
       [](int s) { return evaluateExpressionMP(s, "a", 2, nullptr, kValues, &d); }},
      {"evaluateExpressionMP values",
       [](int s) { return evaluateExpressionMP(s, "a", 2, kNames, nullptr, &d); }},
      {"typeExpression", [](int s) { return typeExpression(s, "a", nullptr); }},
      {"replaceExpression",
       [](int s) { return replaceExpression(s, "a", "z", "a+1", nullptr, 16); }},
      {"getSymbolDependency buffer",
       [](int s) { return getSymbolDependency(s, "a", nullptr, 8, &i); }},
      {"getSymbolDependency count",
       [](int s) { return getSymbolDependency(s, "a", buf, 8, nullptr); }},
      {"reduceExpression buffer", [](int s) { return reduceExpression(s, "a", nullptr, 8); }},
      // These two read their text through a pointer that must be given.
      {"typeExpression expression", [](int s) { return typeExpression(s, nullptr, &i); }},
      {"reduceExpression expression",
       [](int s) { return reduceExpression(s, nullptr, buf, sizeof buf); }},
  };
}

// A null pointer where the library must write gives 34 and changes nothing,
// the last error included: the reason of the failure before stays readable.
TEST_F(BadInputTest, NullOutPointersAreMisuse) {
  const std::string before = snapshot();
  for (const MisuseCall& row : nullPointerCalls()) {
    SCOPED_TRACE(row.name);
    // LOG(0) is out of range, so the symbol z is not added and error 23 is left behind. The
    // snapshot at the end therefore still matches.
    ASSERT_EQ(RFSYM_FAILED, addSymbol(set_, "z", "LOG(0)"));
    EXPECT_EQ(RFSYM_MISUSE, row.call(set_));
    LastError e = takeLastError();
    EXPECT_EQ(23, e.code);
    EXPECT_EQ("Argument out of range", e.message);
    // The same call again, now with no error pending. The first call shows that misuse does not
    // overwrite an error, this one that it does not record its own.
    EXPECT_EQ(RFSYM_MISUSE, row.call(set_));
    EXPECT_EQ(0, takeLastError().code) << "an empty last error stays empty";
  }
  EXPECT_EQ(before, snapshot());
  int next = -1;
  // The rows for openSymbols and newSymbols have run twice each by now. Had any of those calls
  // kept a slot, the next index would lie beyond set_ + 1.
  ASSERT_EQ(RFSYM_OK, newSymbols(&next));  // no slot was taken by the null calls
  EXPECT_EQ(set_ + 1, next);
}

// The size is a long so that one table can serve exports taking an unsigned size and exports
// taking an int.
struct SizeCall {
  const char* name;
  long size;
  std::function<int(int, char*, long)> call;
  // A row names a status only where it differs from misuse, which here is the case for
  // replaceExpression.
  int status = RFSYM_MISUSE;
};

// Buffer sizes below one: nothing may be written, and the answer is misuse;
// replaceExpression answers that the result does not fit.
std::vector<SizeCall> smallSizeCalls() {
  // For an unsigned size zero is the one value below one. A cast of -1 would turn into the largest
  // unsigned number and claim a huge buffer, so these exports have no negative rows.
  auto expr = [](int s, char* b, long n) {
    return getSymbolExpression(s, "a", b, static_cast<unsigned>(n));
  };
  auto exprX = [](int s, char* b, long n) {
    return getSymbolExpressionX(s, 0, b, static_cast<unsigned>(n));
  };
  auto currentExpr = [](int s, char* b, long n) {
    return getCurrentSymbolExpression(s, b, static_cast<unsigned>(n));
  };
  auto name = [](int s, char* b, long n) {
    return getSymbolName(s, 0, b, static_cast<int>(n));
  };
  auto currentName = [](int s, char* b, long n) {
    return getCurrentSymbolName(s, b, static_cast<int>(n));
  };
  // Replacing a by z in "a+1" gives "z+1", which needs 4 bytes with its terminator. Size 1 is
  // therefore in the table as well: the result is refused as a whole and not cut to fit.
  auto replace = [](int s, char* b, long n) {
    return replaceExpression(s, "a", "z", "a+1", b, static_cast<int>(n));
  };
  return {
      {"getSymbolExpression", 0, expr},        {"getSymbolExpressionX", 0, exprX},
      {"getCurrentSymbolExpression", 0, currentExpr},
      {"getSymbolName", 0, name},              {"getSymbolName", -1, name},
      {"getSymbolName", INT_MIN, name},        {"getCurrentSymbolName", 0, currentName},
      {"getCurrentSymbolName", -5, currentName}, {"replaceExpression", 1, replace, RFSYM_NO_SYMBOL},
      {"replaceExpression", 0, replace, RFSYM_NO_SYMBOL},
      {"replaceExpression", -1, replace, RFSYM_NO_SYMBOL},
      {"replaceExpression", INT_MIN, replace, RFSYM_NO_SYMBOL},
  };
}

TEST_F(BadInputTest, SizesBelowOneWriteNothing) {
  for (const SizeCall& row : smallSizeCalls()) {
    SCOPED_TRACE(std::string(row.name) + " size " + std::to_string(row.size));
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The division by zero leaves error 8 pending, so the check at the end of the loop can tell an
    // untouched last error from one that was cleared or replaced.
    ASSERT_EQ(RFSYM_FAILED, addSymbol(set_, "z", "1/0"));
    EXPECT_EQ(row.status, row.call(set_, buffer, row.size));
    // Built with an explicit length, since the buffer holds no terminator if nothing was written.
    EXPECT_EQ(std::string(8, '#'), std::string(buffer, 8));
    EXPECT_EQ(8, takeLastError().code) << "a size below one leaves the last error alone";
  }
}

// reduceExpression and getSymbolDependency have size rules of their own: a
// size (or length) below the smallest writes nothing and is no misuse.
TEST_F(BadInputTest, ReduceAndDependencyKeepToTheirSizes) {
  for (int size : {0, -1, INT_MIN}) {
    SCOPED_TRACE(size);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(RFSYM_OK, reduceExpression(set_, "2*a", buffer, size));
    EXPECT_EQ(std::string(8, '#'), std::string(buffer, 8));
  }
  // With size 1 there is room for the terminator and nothing else. The second byte is a guard that
  // shows a write past the given size.
  char one[2] = {'#', '#'};
  EXPECT_EQ(RFSYM_OK, reduceExpression(set_, "2*a", one, 1));
  EXPECT_EQ('\0', one[0]);
  EXPECT_EQ('#', one[1]);

  // length counts the characters; the buffer holds length+1 bytes.
  char dep[3] = {'#', '#', '#'};
  int count = 0;
  // b is a*2, so the list of symbols that depend on a is "b". It takes dep[0], the terminator
  // takes dep[1], and dep[2] stays as the guard.
  EXPECT_EQ(RFSYM_OK, getSymbolDependency(set_, "a", dep, 1, &count));
  EXPECT_EQ(1, count);  // "b" fits exactly; the list is not cut
  EXPECT_EQ('b', dep[0]);
  EXPECT_EQ('\0', dep[1]);
  EXPECT_EQ('#', dep[2]);
  // A length of -1 stands for a buffer of zero bytes, so not even the terminator may be written.
  for (int length : {-1, INT_MIN}) {
    SCOPED_TRACE(length);
    std::memset(dep, '#', sizeof dep);
    // Set to a value the call cannot be expected to give, so the -1 below must have been written
    // by it.
    count = 99;
    EXPECT_EQ(RFSYM_OK, getSymbolDependency(set_, "a", dep, length, &count));
    EXPECT_EQ(-1, count);  // nothing of the list fitted
    EXPECT_EQ(std::string(3, '#'), std::string(dep, 3));
  }
}

// getLastErrorMsg with no room or no buffer reports the code and keeps it.
TEST_F(BadInputTest, LastErrorWithoutRoomKeepsTheCode) {
  int position = 0;
  // The failed lookup leaves error 7, the same number it returns as its status. The calls below
  // read it several times over.
  ASSERT_EQ(RFSYM_NOT_DEFINED, getSymbolIndex(set_, "nope", &position));
  char buffer[4] = {'#', '#', '#', '#'};
  // Each of these four reads must leave the error in place, or the next one would give 0.
  EXPECT_EQ(7, getLastErrorMsg(buffer, 0));
  EXPECT_EQ(7, getLastErrorMsg(buffer, -1));
  EXPECT_EQ(7, getLastErrorMsg(buffer, INT_MIN));
  EXPECT_EQ(7, getLastErrorMsg(nullptr, 16));
  EXPECT_EQ(std::string(4, '#'), std::string(buffer, 4));
  // Four bytes hold three characters and the terminator, so the message is cut to "Sym". This read
  // had room to deliver text and so clears the error, even though the text was cut.
  EXPECT_EQ(7, getLastErrorMsg(buffer, 4));
  EXPECT_STREQ("Sym", buffer);
  EXPECT_EQ(0, getLastErrorMsg(buffer, 4));
}

// The status and the last error are held separately because they do not follow from each other:
// some rows return 0 and still leave an error code behind.
struct NullTextCase {
  const char* name;
  std::function<int(int)> call;
  int status;
  int lastError;  // -1: not checked
};

// A null text that the library only reads counts as empty text.
std::vector<NullTextCase> nullTextCases() {
  // Static for the same reason as in nullPointerCalls: the lambdas use them after this function is
  // done.
  static double d;
  static int i;
  static char buf[32];
  // The rows run in this order on one and the same set, so a row that changed a symbol would
  // affect the ones after it. Where a name is missing or an expression is empty the set must stay
  // as it is, even in the rows that answer 0.
  return {
      {"addSymbol name", [](int s) { return addSymbol(s, nullptr, "1"); }, 1, 1},
      {"addSymbol expression", [](int s) { return addSymbol(s, "x", nullptr); }, 1, 3},
      {"setCurrentSymbol", [](int s) { return setCurrentSymbol(s, nullptr); }, 1, 19},
      {"setSymbolExpression", [](int s) { return setSymbolExpression(s, "a", nullptr); }, 0, 3},
      {"setSymbolExpressionX", [](int s) { return setSymbolExpressionX(s, 1, nullptr); }, 0, 3},
      {"insertSymbolBeforeCurrent",
       [](int s) { return insertSymbolBeforeCurrent(s, nullptr, nullptr); }, 0, -1},
      {"insertSymbolAfter", [](int s) { return insertSymbolAfter(s, 0, "x", nullptr); }, 0, 3},
      {"getSymbolValue", [](int s) { return getSymbolValue(s, nullptr, &d); }, 30, -1},
      {"setSymbolValue", [](int s) { return setSymbolValue(s, nullptr, 1.0); }, 30, -1},
      {"getSymbolExpression",
       [](int s) { return getSymbolExpression(s, nullptr, buf, sizeof buf); }, 30, -1},
      {"getSymbolIndex", [](int s) { return getSymbolIndex(s, nullptr, &i); }, 7, 7},
      {"isSymbol", [](int s) { return isSymbol(s, nullptr); }, 30, -1},
      {"isBasicSymbol", [](int s) { return isBasicSymbol(s, nullptr); }, 30, -1},
      {"findCurrentSymbol", [](int s) { return findCurrentSymbol(s, nullptr); }, 30, -1},
      {"calculateExpression", [](int s) { return calculateExpression(s, nullptr, &d); }, 99, 99},
      {"evaluateExpression expression",
       [](int s) { return evaluateExpression(s, nullptr, "x", 1.0, &d); }, 99, 99},
      {"evaluateExpression name",
       [](int s) { return evaluateExpression(s, "a+1", nullptr, 1.0, &d); }, 0, -1},
      {"evaluateExpressionMP expression",
       [](int s) { return evaluateExpressionMP(s, nullptr, 2, kNames, kValues, &d); }, 99, 99},
      {"inExpression name", [](int s) { return inExpression(s, nullptr, "a+1"); }, 31, -1},
      {"inExpression expression", [](int s) { return inExpression(s, "a", nullptr); }, 31, -1},
      {"replaceExpression old",
       [](int s) { return replaceExpression(s, nullptr, "z", "a", buf, sizeof buf); }, 31, -1},
      {"replaceExpression expression",
       [](int s) { return replaceExpression(s, "a", "z", nullptr, buf, sizeof buf); }, 31, -1},
      {"getSymbolDependency name",
       [](int s) { return getSymbolDependency(s, nullptr, buf, 8, &i); }, 0, -1},
      {"saveAsSymbols", [](int s) { return saveAsSymbols(s, nullptr); }, 1, 25},
  };
}

TEST_F(BadInputTest, NullTextsReadAsEmpty) {
  for (const NullTextCase& row : nullTextCases()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.status, row.call(set_));
    // Read after every row, checked or not, so that one row's error is not taken for the next
    // one's.
    LastError e = takeLastError();
    if (row.lastError >= 0) {
      EXPECT_EQ(row.lastError, e.code);
    }
  }
  int count = 0;
  ASSERT_EQ(RFSYM_OK, getSymbolsCount(set_, &count));
  EXPECT_EQ(2, count);  // no null text defined a symbol
  // b covers both rows that set an expression to null. One aims at a, on which b depends, and the
  // other at position 1, which is b itself. The value is still 1*2 = 2, so neither expression was
  // emptied.
  double b = 0;
  ASSERT_EQ(RFSYM_OK, getSymbolValue(set_, "b", &b));
  EXPECT_EQ(2.0, b);
}

// Null names in the parameter list of evaluateExpressionMP bind nothing.
TEST_F(BadInputTest, NullParameterNamesBindNothing) {
  // Names and values are paired by position, and a null name must not shift the pairs. With x = 3
  // and b = 2 the result is 6, whereas x taking the first value, 100, would give 200.
  const char* names[] = {nullptr, "x", nullptr};
  const double values[] = {100.0, 3.0, 200.0};
  double r = 0;
  ASSERT_EQ(RFSYM_OK, evaluateExpressionMP(set_, "x*b", 3, names, values, &r));
  EXPECT_EQ(6.0, r);
  // A count of zero or below makes no pass and never reads the arrays.
  for (int count : {0, -1, INT_MIN}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(RFSYM_OK, evaluateExpressionMP(set_, "b+1", count, nullptr, nullptr, &r));
    EXPECT_EQ(3.0, r);
  }
}

// Positions at the ends of the int range address the first symbol or none.
TEST_F(BadInputTest, ExtremePositions) {
  double v = 0;
  // A position below zero is read as the first symbol, so the value is that of a. A position past
  // the end is not pulled back in the same way but answered with RFSYM_NO_SYMBOL.
  EXPECT_EQ(RFSYM_OK, getSymbolValueX(set_, INT_MIN, &v));
  EXPECT_EQ(1.0, v);
  EXPECT_EQ(RFSYM_NO_SYMBOL, getSymbolValueX(set_, INT_MAX, &v));
  EXPECT_EQ(RFSYM_NO_SYMBOL, findCurrentSymbolX(set_, INT_MAX));
  char name[8];
  EXPECT_EQ(RFSYM_NO_SYMBOL, getSymbolName(set_, INT_MAX, name, sizeof name));
  // Inserting after INT_MAX must not compute INT_MAX + 1, which overflows an int and is undefined
  // in C++. The position has to be limited first. The new z is b + 1 = 3, which is read back at
  // the end.
  EXPECT_EQ(RFSYM_OK, insertSymbolAfter(set_, INT_MAX, "z", "b+1"));
  EXPECT_EQ(RFSYM_OK, insertSymbolBefore(set_, INT_MIN, "y", "5"));
  // An insert before INT_MIN ends up in front of a, so y is now the symbol at position 0.
  ASSERT_EQ(RFSYM_OK, getSymbolName(set_, 0, name, sizeof name));
  EXPECT_STREQ("y", name);
  ASSERT_EQ(RFSYM_OK, getSymbolValue(set_, "z", &v));
  EXPECT_EQ(3.0, v);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::string repeat(const std::string& piece, std::size_t times) {
  std::string s;
  // One allocation up front, since callers ask for up to 500,000 pieces.
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

struct BigExpression {
  const char* name;
  std::string text;
  int status;
  double value;      // checked on status 0
  int lastError;     // checked on status 1
};

// Texts far beyond the parser's window: only the first 4,095 characters count,
// and nothing recurses on the nesting depth.
std::vector<BigExpression> bigExpressions() {
  // The first 4,095 characters are the leading 1 and 2,047 times "+1", which makes 2,048. The cut
  // falls between complete terms, so the shortened text is still a valid sum.
  const std::string sum = "1" + repeat("+1", 500000);  // 1 MB
  const std::string nested = repeat("(", 2047) + "1" + repeat(")", 2047);  // 4,095
  // One level more than nested makes 4,097 characters. The window then holds 2,048 opening
  // parentheses, the 1 and 2,046 closing ones, so two stay open and the status is 1. The SIN row
  // takes 818*4 + 1 + 818 = 4,091 characters, and one more call would need 4,096. The 7 behind a
  // megabyte of blanks is still found, so leading blanks do not use up the window.
  return {
      {"a 1 MB sum, cut to its first 4,095 characters", sum, 0, 2048.0, 0},
      {"nesting that fills the window exactly", nested, 0, 1.0, 0},
      {"nesting one level past the window", "(" + nested + ")", 1, 0, 9},
      {"1 MB of opening parentheses", std::string(1 << 20, '('), 1, 0, 9},
      {"1 MB of closing parentheses", std::string(1 << 20, ')'), 1, 0, 6},
      {"nested calls that fill the window", repeat("SIN(", 818) + "0" + repeat(")", 818), 0, 0.0,
       0},
      {"1 MB of blanks and one digit", std::string(1 << 20, ' ') + "7", 0, 7.0, 0},
      {"1 MB name", std::string(1 << 20, 'q'), 1, 0, 7},
      {"1 MB number", "1" + std::string(1 << 20, '0'), 0, kInfinity, 0},
  };
}

TEST_F(BadInputTest, MegabyteExpressions) {
  for (const BigExpression& row : bigExpressions()) {
    SCOPED_TRACE(row.name);
    takeLastError();
    // Neither a result nor the 0 expected on failure, so the call must have written the value in
    // both cases.
    double v = -1;
    int status = calculateExpression(set_, row.text.c_str(), &v);
    // An ASSERT, because the checks below choose their expectation by the status and would mislead
    // if it were wrong.
    ASSERT_EQ(row.status, status);
    LastError e = takeLastError();
    if (status == RFSYM_OK) {
      // Compared exactly: the expected values are whole numbers or infinity, and infinity equals
      // itself while a difference of two infinities would be not-a-number.
      EXPECT_EQ(row.value, v);
    } else {
      EXPECT_EQ(0.0, v);
      EXPECT_EQ(row.lastError, e.code);
    }
  }
}

// The 1 MB name's message is cut to the message length, the name to 511.
TEST_F(BadInputTest, HugeUndefinedNameIsQuotedCut) {
  const std::string name(10000, 'n');
  double v = 0;
  ASSERT_EQ(RFSYM_FAILED, calculateExpression(set_, name.c_str(), &v));
  // Larger than both the message length and the cut name, so the cut seen below is the library's
  // own and not due to this buffer.
  char buffer[1024];
  ASSERT_EQ(7, getLastErrorMsg(buffer, sizeof buffer));
  const std::string message = buffer;
  EXPECT_EQ(255u, message.size());
  // The 8 characters of "Symbol '" and 247 of the name make up the 255. The closing quote and the
  // rest of the sentence no longer fit.
  EXPECT_EQ("Symbol '" + std::string(247, 'n'), message);

  int position = 0;
  ASSERT_EQ(RFSYM_NOT_DEFINED, getSymbolIndex(set_, name.c_str(), &position));
  // The failed lookup overwrites the 0 the variable started with, so a host cannot take it for the
  // first symbol.
  EXPECT_EQ(-1, position);
  EXPECT_EQ(7, getLastErrorMsg(buffer, sizeof buffer));
  EXPECT_EQ(255u, std::strlen(buffer));
}

// Huge names and texts through the other exports that take them.
TEST_F(BadInputTest, HugeTextsThroughEveryTextExport) {
  const std::string name(10000, 'n');
  const std::string big = "a" + repeat("+a", 500000);
  double v = 0;
  int i = 0;
  // A name that is too long is refused with error 24 and not cut. The lookups after it must then
  // find nothing under that name.
  EXPECT_EQ(RFSYM_FAILED, addSymbol(set_, name.c_str(), "1"));
  EXPECT_EQ(24, takeLastError().code);
  EXPECT_EQ(RFSYM_NO_SYMBOL, getSymbolValue(set_, name.c_str(), &v));
  EXPECT_EQ(RFSYM_NO_SYMBOL, isSymbol(set_, name.c_str()));
  EXPECT_EQ(RFSYM_NO_SYMBOL, findCurrentSymbol(set_, name.c_str()));
  EXPECT_EQ(RFSYM_OK, setSymbolValue(set_, "a", 1.0));

  ASSERT_EQ(RFSYM_OK, addSymbol(set_, "big", big.c_str()));
  char stored[2048];
  ASSERT_EQ(RFSYM_OK, getSymbolExpression(set_, "big", stored, sizeof stored));
  // Stored expressions end after 1,023 characters, well before the parser's window. That is the
  // first a and 511 times "+a", so 512 terms with a = 1 give the 512 below. The buffer of 2,048
  // bytes is large enough not to add a cut of its own.
  EXPECT_EQ(big.substr(0, 1023), stored);
  ASSERT_EQ(RFSYM_OK, getSymbolValue(set_, "big", &v));
  EXPECT_EQ(512.0, v);
  // setCurrentSymbol works on the current symbol, so big is selected first and then given the same
  // megabyte again in the form name=expression.
  ASSERT_EQ(RFSYM_OK, findCurrentSymbol(set_, "big"));
  ASSERT_EQ(RFSYM_OK, setCurrentSymbol(set_, ("big=" + big).c_str()));

  // The value replaces each a as "(2)" before the text is cut, so fewer terms fit than in the
  // original text. Cutting first would leave 2,048 terms and give 4,096.
  EXPECT_EQ(RFSYM_OK, evaluateExpression(set_, big.c_str(), "a", 2.0, &v));
  EXPECT_EQ(2048.0, v);  // "(2)" and then "+(2)": 1,024 terms fill the window exactly
  // The huge parameter name does not occur in the expression, so x stays undefined and the call
  // fails with error 7.
  EXPECT_EQ(RFSYM_FAILED, evaluateExpression(set_, "x", name.c_str(), 2.0, &v));
  EXPECT_EQ(7, takeLastError().code);

  // The answers told apart here are 0 for digits alone, 1 for one name, 2 for a sum of built-in
  // calls on numbers, and 3 for a sum of names. The huge name and the huge number must keep their
  // kind at 10,000 characters.
  EXPECT_EQ(RFSYM_OK, typeExpression(set_, big.c_str(), &i));
  EXPECT_EQ(3, i);
  EXPECT_EQ(RFSYM_OK, typeExpression(set_, name.c_str(), &i));
  EXPECT_EQ(1, i);
  EXPECT_EQ(RFSYM_OK, typeExpression(set_, std::string(10000, '7').c_str(), &i));
  EXPECT_EQ(0, i);
  // Built-in names are cut out one occurrence per pass: a megabyte of them
  // must still come to an end.
  EXPECT_EQ(RFSYM_OK, typeExpression(set_, repeat("SIN(1)+", 150000).append("1").c_str(), &i));
  EXPECT_EQ(2, i);

  EXPECT_EQ(RFSYM_OK, inExpression(set_, "a", big.c_str()));
  EXPECT_EQ(RFSYM_NO, inExpression(set_, name.c_str(), big.c_str()));
  // The name is found at its full 10,000 characters, so the search does not shorten it to the
  // limit that applies to symbols.
  EXPECT_EQ(RFSYM_OK, inExpression(set_, name.c_str(), (name + "+1").c_str()));

  char small[16];
  // Too small a buffer makes the whole call fail, with no shortened result reported as a success.
  EXPECT_EQ(RFSYM_NO_SYMBOL, replaceExpression(set_, "a", "b", big.c_str(), small, sizeof small));
  // a and b have the same length, so the result is as long as big and needs one byte more for the
  // terminator. The comparison below covers all 500,001 letters, which shows that replacing is not
  // bound to the parser's window.
  std::vector<char> large(big.size() + 2);
  ASSERT_EQ(RFSYM_OK, replaceExpression(set_, "a", "b", big.c_str(), large.data(),
                                        static_cast<int>(large.size())));
  EXPECT_EQ("b" + repeat("+b", 500000), std::string(large.data()));

  char reduced[64];
  ASSERT_EQ(RFSYM_OK, reduceExpression(set_, name.c_str(), reduced, sizeof reduced));
  // The 64 bytes are used to the last one: two bars, 61 characters of the name and the terminator.
  EXPECT_EQ("||" + std::string(61, 'n'), reduced);

  char deps[8];
  // A name that no symbol uses is no failure: the list is empty and the count is 0.
  EXPECT_EQ(RFSYM_OK, getSymbolDependency(set_, name.c_str(), deps, 7, &i));
  EXPECT_EQ(0, i);
  EXPECT_STREQ("", deps);
}

// Numbers at and beyond the range of a double, and not-a-number, reach the
// built-ins that cut them to integers without undefined behaviour.
TEST_F(BadInputTest, ExtremeNumbersInBuiltins) {
  FreqFunction(hostFrequency);
  TraceFunction(hostTrace);
  const char* texts[] = {
      "FREQTAB(1e300,1)",      "FREQTAB(-1e300,1)",     "FREQTAB(1,1e300)",
      "FREQTAB(1,-1e300)",     "FREQTAB(SQRT(0-1),1)",  "FREQTAB(1,SQRT(0-1))",
      "FREQTAB(1e999,1e999)",  "FREQTAB(2147483648,1)", "FREQTAB(1,2147483648)",
      "A_RECT(1e999)",         "R_CIRC(SQRT(0-1))",     "ROUND(1e300)",
      "ROUND(SQRT(0-1))",      "UP(1e999)",             "PI(1e-320)",
      "1e308*10",              "(0-1e308)*10",          "2^1e300",
      "MAX(SQRT(0-1),1)",      "IF(SQRT(0-1),1,2)",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    double v = 0;
    int status = calculateExpression(set_, text, &v);
    EXPECT_TRUE(status == RFSYM_OK || status == RFSYM_FAILED) << status;
    LastError e = takeLastError();
    EXPECT_TRUE(e.code == 0 || e.code == 23 || (RFSYM_IS_WARNING(e.code) && e.code != 20)) << e.code;
  }
  FreqFunction(nullptr);
  TraceFunction(nullptr);
}

}  // namespace
}  // namespace rfsym::testing
