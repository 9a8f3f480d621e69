// The symbol access exports as a host calls them: addressing by name, by
// position and through the current symbol, caller buffers, navigation,
// insertion and deletion, and the statuses of misuse.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "rfsym.h"
#include "support/engine_fixture.h"
#include "support/interfaces.h"

namespace rfsym::testing {
namespace {

// Every test starts with one new set, whose number is in set, and the helpers below work on that
// set alone. The tests are parameterised, so a helper must not depend on which interface is being
// run.
class Access : public InterfaceTest {
 protected:
  int set = -1;

  // A failed ASSERT here makes the test framework skip the test body, so no test runs with set
  // still at -1.
  void SetUp() override {
    InterfaceTest::SetUp();
    ASSERT_EQ(newSymbols(&set), 0);
  }
  // Symbols are appended in list order, so an expression may use only names that stand before it.
  // A failed ASSERT leaves only this helper: the calling test goes on with the symbols added so
  // far.
  void add(std::initializer_list<std::pair<const char*, const char*>> symbols) {
    for (auto& [name, expression] : symbols)
      ASSERT_EQ(addSymbol(set, name, expression), 0) << name << "=" << expression;
  }
  // A failed read records the failure and returns the -999 put in beforehand, so the comparison in
  // the test fails as well instead of seeing an arbitrary number.
  double value(const char* name) {
    double v = -999.0;
    EXPECT_EQ(getSymbolValue(set, name, &v), 0) << name;
    return v;
  }
  std::string expression(const char* name) {
    char buffer[2048];
    if (getSymbolExpression(set, name, buffer, sizeof buffer) != 0) return "<none>";
    return buffer;
  }
  std::string current() {
    char buffer[600];
    if (getCurrentSymbolName(set, buffer, sizeof buffer) != 0) return "<none>";
    return buffer;
  }
  // Reads the names by position and not by navigation, so the current symbol stays where it is and
  // a test can check it afterwards. A symbol with an empty name takes its place in the result as
  // "".
  std::vector<std::string> order() {
    std::vector<std::string> names;
    int count = 0;
    EXPECT_EQ(getSymbolsCount(set, &count), 0);
    for (int i = 0; i < count; ++i) {
      char buffer[600];
      EXPECT_EQ(getSymbolName(set, i, buffer, sizeof buffer), 0);
      names.push_back(buffer);
    }
    return names;
  }
  // Turns the literals into strings so that the comparison with order() goes by content and not by
  // pointer.
  std::vector<std::string> list(std::initializer_list<const char*> names) {
    return std::vector<std::string>(names.begin(), names.end());
  }
};

// ---- Reading by name and by position ------------------------------------------------

TEST_P(Access, PositionsBelowZeroAddressTheFirstSymbolAndTheCountNone) {
  // The values are the positions plus one, so a value tells which symbol was addressed: position
  // -1 gives 1, the first symbol, and position 2 gives 3.
  add({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  struct Case {
    int position;
    int status;
    double value;
  };
  const Case cases[] = {{-1, 0, 1}, {INT_MIN, 0, 1}, {0, 0, 1}, {2, 0, 3},
                        {3, 30, -7}, {INT_MAX, 30, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // No symbol has the value -7, so finding it after a status of 30 shows that the call did not
    // write. It is set anew for each case.
    double v = -7;
    EXPECT_EQ(getSymbolValueX(set, c.position, &v), c.status);
    EXPECT_EQ(v, c.value) << "written only on success";
  }
}

TEST_P(Access, NamesAreExactAndMissingOnesGive30) {
  add({{"Freq1", "5"}});
  double v = 0;
  EXPECT_EQ(getSymbolValue(set, "Freq1", &v), 0);
  EXPECT_EQ(v, 5.0);
  // The cast gives the null the same type as the literals; a bare nullptr would stop the compiler
  // from deducing one element type for the list.
  for (const char* name : {"freq1", "Freq", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(name ? name : "null");
    EXPECT_EQ(getSymbolValue(set, name, &v), 30);
    EXPECT_EQ(isSymbol(set, name), 30);
    char buffer[8];
    EXPECT_EQ(getSymbolExpression(set, name, buffer, sizeof buffer), 30);
  }
  EXPECT_EQ(isSymbol(set, "Freq1"), 0);
}

// A buffer of size n gets at most n-1 characters and zeros in all the
// bytes after them; bytes past the size stay untouched.
TEST_P(Access, BuffersGetAtMostSizeMinusOneCharactersAndZerosToTheEnd) {
  add({{"a", "1"}, {"width", "2*a+1"}});
  struct Case {
    unsigned size;
    std::string text;
  };
  // The text has five characters, so 6 is the smallest size that holds it with its final zero.
  // Size 5 cuts it to "2*a+", size 1 leaves room for the zero alone, and 7 and 12 leave bytes over
  // that must be zeroed.
  const Case cases[] = {{1, ""}, {2, "2"}, {5, "2*a+"}, {6, "2*a+1"}, {7, "2*a+1"}, {12, "2*a+1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Four marked bytes lie beyond the size passed to the call, so writing slightly too far shows
    // up as a changed 'X' while still inside the vector.
    std::vector<char> expressionBuffer(c.size + 4, 'X');
    ASSERT_EQ(getSymbolExpression(set, "width", expressionBuffer.data(), c.size), 0);
    std::vector<char> nameBuffer(c.size + 4, 'X');
    ASSERT_EQ(getSymbolName(set, 1, nameBuffer.data(), static_cast<int>(c.size)), 0);
    EXPECT_EQ(std::string(expressionBuffer.data()), c.text);
    // Starts at the end of the text, so the final zero is checked too: for size 6 that is byte 5
    // alone, for size 12 it is bytes 5 to 11.
    for (unsigned i = static_cast<unsigned>(c.text.size()); i < c.size; ++i)
      EXPECT_EQ(expressionBuffer[i], '\0') << "byte " << i;
    for (unsigned i = c.size; i < c.size + 4; ++i) EXPECT_EQ(expressionBuffer[i], 'X') << "byte " << i;
    // "width" also has five characters, so the sizes cut it at the same places: size 5 gives
    // "widt", and from size 6 on the whole name comes back.
    EXPECT_EQ(std::string(nameBuffer.data()), std::string("width").substr(0, c.size - 1));
    EXPECT_EQ(nameBuffer[c.size], 'X');
  }
}

TEST_P(Access, ExpressionsComeBackWithTheirComment) {
  // Blanks are dropped only before the semicolon. The comment keeps its own, both the one at its
  // start and the one at its end.
  add({{"a", "1"}, {"w", " 2 * a ; twice a "}});
  EXPECT_EQ(expression("w"), "2*a; twice a ");
  char buffer[64];
  ASSERT_EQ(getSymbolExpressionX(set, 1, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), "2*a; twice a ");
}

TEST_P(Access, GetSymbolIndexReportsAMissingNameWith7AndItsMessage) {
  add({{"a", "1"}, {"b", "2"}});
  int position = -5;
  EXPECT_EQ(getSymbolIndex(set, "b", &position), 0);
  EXPECT_EQ(position, 1);
  // This lookup answers 7 where the other getters answer 30, and it writes -1 to the position
  // instead of leaving it alone. It also records the error, which the message below shows.
  EXPECT_EQ(getSymbolIndex(set, "abc", &position), 7);
  EXPECT_EQ(position, -1);
  int code = 0;
  EXPECT_EQ(lastMessage(&code), "Symbol 'abc' is not defined");
  EXPECT_EQ(code, 7);
  // Reading the message takes the error with it, so the second read finds an empty text and code
  // 0.
  EXPECT_EQ(lastMessage(&code), "");
  EXPECT_EQ(code, 0);
}

TEST_P(Access, GettersLeaveTheCurrentSymbolAndTheLastErrorAlone) {
  add({{"a", "1"}, {"b", "2"}});
  ASSERT_EQ(firstCurrentSymbol(set), 0);
  // The code is planted directly in the engine, so any call below that reset or replaced the last
  // error would be noticed. The 30 for "zz" is only returned and not recorded. A missing name for
  // getSymbolIndex is left out here because that call does record its failure.
  engineUnderTest().error.set(42);
  double v;
  char buffer[16];
  int position;
  EXPECT_EQ(getSymbolValue(set, "b", &v), 0);
  EXPECT_EQ(getSymbolValueX(set, 1, &v), 0);
  EXPECT_EQ(getSymbolExpression(set, "b", buffer, sizeof buffer), 0);
  EXPECT_EQ(getSymbolName(set, 1, buffer, sizeof buffer), 0);
  EXPECT_EQ(getSymbolIndex(set, "b", &position), 0);
  EXPECT_EQ(getSymbolValue(set, "zz", &v), 30);
  EXPECT_EQ(current(), "a");
  EXPECT_EQ(lastError(), 42);
}

TEST_P(Access, IsBasicSymbolAnswers0For31AgainstAnd30ForNone) {
  // A symbol counts as basic when its expression uses no other symbol. In "3;pp" the letters after
  // the semicolon are a comment and do not count, so r is basic, while s is not because it uses
  // px.
  add({{"p", "3"}, {"q", "2*p"}, {"px", "1"}, {"r", "3;pp"}, {"s", "px+1"}});
  EXPECT_EQ(isBasicSymbol(set, "p"), 0);
  EXPECT_EQ(isBasicSymbol(set, "q"), 31);
  EXPECT_EQ(isBasicSymbol(set, "r"), 0);
  EXPECT_EQ(isBasicSymbol(set, "s"), 31);
  EXPECT_EQ(isBasicSymbol(set, "missing"), 30);
}

// ---- Setting values and expressions -------------------------------------------------

TEST_P(Access, SetSymbolValueWritesTheNumberAsTheExpression) {
  add({{"a", "1"}, {"w", "2*a"}, {"m", "w*2"}});
  struct Case {
    double value;
    const char* text;
  };
  // The number is written with up to 15 significant digits, so 123456789012345678 loses its last
  // places in the text, and small or large values switch to exponent form.
  const Case cases[] = {{0.5, "0.5"}, {-2, "-2"}, {1e-7, "1e-07"}, {3, "3"},
                        {123456789012345678.0, "1.23456789012346e+17"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(setSymbolValue(set, "w", c.value), 0);
    EXPECT_EQ(lastError(), 0);
    EXPECT_EQ(expression("w"), c.text);
    // Compares m with the w that the set holds and not with the number passed in, because the text
    // of the last case no longer has all its digits.
    EXPECT_DOUBLE_EQ(value("m"), 2 * value("w"));
  }
  EXPECT_EQ(setSymbolValueX(set, 0, 4), 0);
  EXPECT_EQ(expression("a"), "4");
  EXPECT_EQ(setSymbolValue(set, "none", 1), 30);
  // With three symbols the last position is 2, so 3 addresses none.
  EXPECT_EQ(setSymbolValueX(set, 3, 1), 30);
}

TEST_P(Access, ASetValueThatBreaksALaterSymbolIsUndoneButReturns0) {
  // With w at 0.5, m is computed as 1, then f divides by 0.5-0.5 and fails. The undo restores the
  // expression and value of w only. The symbols after it were already touched and keep what the
  // failed pass gave them.
  add({{"a", "1"}, {"w", "2*a"}, {"m", "w*2"}, {"f", "1/(w-0.5)"}, {"g", "f+1"}});
  ASSERT_EQ(firstCurrentSymbol(set), 0);
  // The 0 says only that the symbol was found. A host learns of the undone change from the last
  // error.
  EXPECT_EQ(setSymbolValue(set, "w", 0.5), 0);
  EXPECT_EQ(lastError(), 8);
  EXPECT_EQ(expression("w"), "2*a");
  EXPECT_EQ(value("w"), 2.0);
  EXPECT_EQ(value("m"), 1.0) << "computed with 0.5 until the next recalculation";
  // f was 1/1.5 before the call; a symbol whose calculation fails is left at 0.
  EXPECT_EQ(value("f"), 0.0);
  EXPECT_EQ(current(), "a");
  ASSERT_EQ(recalculateSymbols(set), 0);
  // The recalculation starts again from the restored w of 2, so m returns to 4. Until then m and w
  // do not agree.
  EXPECT_EQ(value("m"), 4.0);
}

TEST_P(Access, SetSymbolExpressionRedefinesUnderTheSymbolsOwnName) {
  add({{"a", "1"}, {"b", "a+1"}, {"c", "b*2"}});
  ASSERT_EQ(lastCurrentSymbol(set), 0);
  // The change runs through all the symbols that depend on a: b becomes 11 and c becomes 22. The
  // current symbol stays at c although a was the one edited.
  EXPECT_EQ(setSymbolExpression(set, "a", "10"), 0);
  EXPECT_EQ(value("c"), 22.0);
  EXPECT_EQ(current(), "c");
  EXPECT_EQ(setSymbolExpressionX(set, 1, "a+c"), 0) << "a later symbol: undone";
  EXPECT_EQ(lastMessage(), "Symbol 'c' can not be renamed");
  EXPECT_EQ(expression("b"), "a+1");
  // The status is 0 here too, so for this call only the last error tells an undone change from one
  // that was made.
  EXPECT_EQ(setSymbolExpression(set, "a", nullptr), 0) << "a null expression is empty";
  EXPECT_EQ(lastError(), 3);
  EXPECT_EQ(expression("a"), "10");
}

TEST_P(Access, SetCurrentSymbolRedefinesInPlaceAndMayRename) {
  add({{"a", "1"}, {"b", "2"}, {"c", "b+1"}});
  ASSERT_EQ(findCurrentSymbol(set, "a"), 0);
  // The rename goes through because no other expression uses a. Below, b can not become beta
  // because c is defined as b+1.
  EXPECT_EQ(setCurrentSymbol(set, "alpha=5"), 0);
  EXPECT_EQ(order(), list({"alpha", "b", "c"}));
  EXPECT_EQ(current(), "alpha");
  ASSERT_EQ(findCurrentSymbol(set, "b"), 0);
  // Unlike setSymbolExpression, this call answers 1 when the change is refused. The null
  // definition below is refused in the same way with its own code.
  EXPECT_EQ(setCurrentSymbol(set, "beta=2"), 1);
  EXPECT_EQ(lastError(), 17);
  EXPECT_EQ(setCurrentSymbol(set, nullptr), 1);
  EXPECT_EQ(lastError(), 19);
  EXPECT_EQ(order(), list({"alpha", "b", "c"}));
}

TEST_P(Access, SetCurrentSymbolWithoutACurrentSymbolChangesNothing) {
  ASSERT_EQ(insertSymbolBefore(set, 0, "a", "1"), 0);  // no current symbol after it
  ASSERT_EQ(current(), "<none>");
  // With nothing current there is nothing to redefine, and the call still answers 0, so the status
  // alone does not prove that a symbol was set.
  EXPECT_EQ(setCurrentSymbol(set, "b=2"), 0);
  EXPECT_EQ(order(), list({"a"}));
}

// ---- Navigation -------------------------------------------------------------------------

TEST_P(Access, NavigationMovesTheCurrentSymbolOrAnswers30) {
  add({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  using Move = std::function<int(int)>;
  // Each case sets its own starting symbol, so the cases do not depend on their order. Where a
  // move is refused, to equals from: a 30 leaves the current symbol in place.
  struct Case {
    const char* label;
    const char* from;  // nullptr: no current symbol
    Move move;
    int status;
    const char* to;
  };
  // The searches follow the same rules as the getters: "C" does not find "c", a position below
  // zero means the first symbol, and position 3 is past the end of three symbols.
  const Case cases[] = {
      {"first", "b", [this](int s) { return firstCurrentSymbol(s); }, 0, "a"},
      {"last", "a", [this](int s) { return lastCurrentSymbol(s); }, 0, "c"},
      {"next", "a", [this](int s) { return nextCurrentSymbol(s); }, 0, "b"},
      {"prev", "c", [this](int s) { return prevCurrentSymbol(s); }, 0, "b"},
      {"prev at the first", "a", [this](int s) { return prevCurrentSymbol(s); }, 30, "a"},
      {"next at the last", "c", [this](int s) { return nextCurrentSymbol(s); }, 30, "c"},
      {"prev without current", nullptr, [this](int s) { return prevCurrentSymbol(s); }, 30, "<none>"},
      {"next without current", nullptr, [this](int s) { return nextCurrentSymbol(s); }, 30, "<none>"},
      {"find", "a", [this](int s) { return findCurrentSymbol(s, "c"); }, 0, "c"},
      {"find missing", "b", [this](int s) { return findCurrentSymbol(s, "C"); }, 30, "b"},
      {"find null", "b", [this](int s) { return findCurrentSymbol(s, nullptr); }, 30, "b"},
      {"find X", "a", [this](int s) { return findCurrentSymbolX(s, 2); }, 0, "c"},
      {"find X negative", "c", [this](int s) { return findCurrentSymbolX(s, -4); }, 0, "a"},
      {"find X past the end", "b", [this](int s) { return findCurrentSymbolX(s, 3); }, 30, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.from) {
      ASSERT_EQ(findCurrentSymbol(set, c.from), 0);
    } else {
      // Set in the engine itself, because the three symbols have to stay while none of them is
      // current.
      engineUnderTest().list().current = nullptr;
    }
    EXPECT_EQ(c.move(set), c.status);
    EXPECT_EQ(current(), c.to);
  }
}

TEST_P(Access, FirstAndLastOnAnEmptySetGive30) {
  EXPECT_EQ(firstCurrentSymbol(set), 30);
  EXPECT_EQ(lastCurrentSymbol(set), 30);
  EXPECT_EQ(prevCurrentSymbol(set), 30);
  EXPECT_EQ(nextCurrentSymbol(set), 30);
  int position = 9;
  EXPECT_EQ(getCurrentSymbolIndex(set, &position), 30);
  // Without a current symbol the position is not written, unlike getSymbolIndex, which writes -1
  // for a missing name.
  EXPECT_EQ(position, 9);
}

TEST_P(Access, TheCurrentSymbolCanBeReadWhole) {
  // The semicolon separates the expression from its comment: the value comes from a+1 alone, while
  // the text comes back with both.
  add({{"a", "1"}, {"b", "a+1;note"}});
  ASSERT_EQ(lastCurrentSymbol(set), 0);
  int position = -1;
  double v = 0;
  char buffer[32];
  EXPECT_EQ(getCurrentSymbolIndex(set, &position), 0);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(getCurrentSymbolValue(set, &v), 0);
  EXPECT_EQ(v, 2.0);
  EXPECT_EQ(getCurrentSymbolExpression(set, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), "a+1;note");
  EXPECT_EQ(current(), "b");
}

// ---- Creating, inserting, deleting -----------------------------------------------------

TEST_P(Access, AddSymbolAppendsAndIsCurrentOnlyAfterTheLastOrInAnEmptySet) {
  EXPECT_EQ(addSymbol(set, "a", "1"), 0);
  EXPECT_EQ(current(), "a");
  EXPECT_EQ(addSymbol(set, "b", "a+1"), 0);
  EXPECT_EQ(current(), "b") << "the last symbol was current";
  // Moves the current symbol away from the end, so the next append is the case where the new
  // symbol does not become current.
  ASSERT_EQ(firstCurrentSymbol(set), 0);
  EXPECT_EQ(addSymbol(set, "c", "b+1"), 0);
  EXPECT_EQ(current(), "a");
  EXPECT_EQ(order(), list({"a", "b", "c"}));
  EXPECT_EQ(value("c"), 3.0);
}

TEST_P(Access, AddSymbolReportsItsFailuresWith1) {
  add({{"a", "1"}});
  struct Case {
    const char* name;
    const char* expression;
    int code;
  };
  // In table order the codes stand for a duplicate name, a failing calculation, an unknown symbol,
  // a null name, a null expression and a name that starts with a digit. The last case succeeds
  // because the blank in "e f" is dropped.
  const Case cases[] = {{"a", "2", 13},      {"b", "1/0", 8},  {"c", "zz", 7},
                        {nullptr, "1", 1},   {"d", nullptr, 3}, {"1d", "1", 2},
                        {"e f", "1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    // Cleared before each case so that the 0 expected for the last one can not be hidden by the
    // code of the case before.
    engineUnderTest().error.set(0);
    int status = addSymbol(set, c.name, c.expression);
    EXPECT_EQ(status, c.code ? 1 : 0);
    EXPECT_EQ(lastError(), c.code);
  }
  // Only "ef" was added: each refused symbol was taken out again or never linked.
  EXPECT_EQ(order(), list({"a", "ef"}));
}

TEST_P(Access, InsertingAtTheCurrentSymbolReturns0WhateverHappened) {
  add({{"p", "1"}, {"q", "2"}, {"r", "q+1"}});
  ASSERT_EQ(findCurrentSymbol(set, "q"), 0);
  // The new symbol would stand before q, but r comes after q, and an expression may not use a
  // later symbol. The insertion is undone and q stays current.
  EXPECT_EQ(insertSymbolBeforeCurrent(set, "n", "r*2"), 0);
  EXPECT_EQ(lastError(), 15);
  EXPECT_EQ(order(), list({"p", "q", "r"}));
  EXPECT_EQ(current(), "q");
  // An insertion that works makes the new symbol current, so the following one goes after n. With
  // p at 1, n is 2 and m is 3.
  EXPECT_EQ(insertSymbolBeforeCurrent(set, "n", "p*2"), 0);
  EXPECT_EQ(current(), "n");
  EXPECT_EQ(insertSymbolAfterCurrent(set, "m", "n+1"), 0);
  EXPECT_EQ(current(), "m");
  // The name is taken, which is refused with 13, yet the status is 0 again. Callers have to look
  // at the last error after each insertion at the current symbol.
  EXPECT_EQ(insertSymbolAfterCurrent(set, "p", "5"), 0);
  EXPECT_EQ(lastError(), 13);
  EXPECT_EQ(order(), list({"p", "n", "m", "q", "r"}));
  EXPECT_EQ(value("m"), 3.0);
}

TEST_P(Access, InsertingIntoAnEmptySetMakesTheOnlySymbolCurrent) {
  EXPECT_EQ(insertSymbolAfterCurrent(set, "a", "1"), 0);
  EXPECT_EQ(current(), "a");
}

TEST_P(Access, PositionalInsertsKeepTheCurrentSymbol) {
  add({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  ASSERT_EQ(findCurrentSymbol(set, "b"), 0);
  struct Case {
    bool before;
    int position;
    const char* name;
    std::vector<std::string> order;
  };
  // The cases build on each other: each position counts in the list left by the case before, so
  // they can not be reordered. For the last one, position 3 in n3, n1, n2, a is the symbol a, and
  // n6 goes after it. A position past the end means the last symbol.
  const Case cases[] = {
      {true, 0, "n1", list({"n1", "a", "b", "c"})},
      {false, 0, "n2", list({"n1", "n2", "a", "b", "c"})},
      {true, -3, "n3", list({"n3", "n1", "n2", "a", "b", "c"})},
      {true, 99, "n4", list({"n3", "n1", "n2", "a", "b", "n4", "c"})},   // before the last
      {false, 99, "n5", list({"n3", "n1", "n2", "a", "b", "n4", "c", "n5"})},  // after it
      {false, 3, "n6", list({"n3", "n1", "n2", "a", "n6", "b", "n4", "c", "n5"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = c.before ? insertSymbolBefore(set, c.position, c.name, "1")
                          : insertSymbolAfter(set, c.position, c.name, "1");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(order(), c.order);
    // The current symbol follows b itself and not a position: b moves from position 1 to 6 while
    // the symbols go in around it.
    EXPECT_EQ(current(), "b");
  }
  EXPECT_EQ(insertSymbolBefore(set, 0, "bad", "c"), 0) << "c stands later: undone, still 0";
  EXPECT_EQ(lastError(), 15);
  EXPECT_EQ(isSymbol(set, "bad"), 30);
}

TEST_P(Access, APositionalInsertIntoAnEmptySetLeavesNoCurrentSymbol) {
  // Position 5 is accepted although the set is empty. In contrast to an insertion at the current
  // symbol, the new symbol does not become current.
  EXPECT_EQ(insertSymbolAfter(set, 5, "a", "1"), 0);
  EXPECT_EQ(order(), list({"a"}));
  EXPECT_EQ(current(), "<none>");
}

TEST_P(Access, AnEmptySymbolIsLinkedCurrentAndDefinedLater) {
  add({{"a", "1"}, {"b", "2"}});
  ASSERT_EQ(firstCurrentSymbol(set), 0);
  EXPECT_EQ(newSymbolAfterCurrent(set), 0);
  EXPECT_EQ(current(), "");
  // Gives the empty symbol its name and expression at the place where it was linked, so k ends up
  // between a and b.
  EXPECT_EQ(setCurrentSymbol(set, "k=4"), 0);
  EXPECT_EQ(order(), list({"a", "k", "b"}));
  EXPECT_EQ(current(), "k");
  EXPECT_EQ(value("k"), 4.0);
  EXPECT_EQ(newSymbolBeforeCurrent(set), 0);
  EXPECT_EQ(order(), list({"a", "", "k", "b"}));
  double v = -1;
  // The empty name gives 30 only while no symbol bears it; here the new symbol is found and its 0
  // replaces the -1.
  EXPECT_EQ(getSymbolValue(set, "", &v), 0) << "the empty name addresses it";
  EXPECT_EQ(v, 0.0);
}

TEST_P(Access, DeletingASymbolThatOthersUseGives1And16) {
  add({{"a", "1"}, {"b", "a*2"}, {"c", "3"}});
  ASSERT_EQ(firstCurrentSymbol(set), 0);
  // b is defined as a*2, so a has to stay. The refusal leaves the order, the values and the
  // current symbol unchanged.
  EXPECT_EQ(deleteCurrentSymbol(set), 1);
  EXPECT_EQ(lastMessage(), "Symbol can not be deleted");
  EXPECT_EQ(order(), list({"a", "b", "c"}));
  EXPECT_EQ(current(), "a");
  EXPECT_EQ(value("b"), 2.0);
  ASSERT_EQ(lastCurrentSymbol(set), 0);
  EXPECT_EQ(deleteCurrentSymbol(set), 0);
  // After the last symbol is deleted, the one before it becomes current.
  EXPECT_EQ(current(), "b");
  engineUnderTest().list().current = nullptr;
  // Without a current symbol nothing is deleted and the status is still 0.
  EXPECT_EQ(deleteCurrentSymbol(set), 0);
  EXPECT_EQ(order(), list({"a", "b"}));
}

TEST_P(Access, AClearedSymbolKeepsValueAndPlaceAndReadsAsZero) {
  add({{"a", "1"}, {"b", "7"}, {"c", "a+1"}});
  ASSERT_EQ(findCurrentSymbol(set, "b"), 0);
  EXPECT_EQ(clearCurrentSymbol(set), 0);
  // Filled with characters so that the empty text read below must have been written by the call.
  char buffer[8] = "XXXXXXX";
  EXPECT_EQ(getCurrentSymbolExpression(set, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), "");
  EXPECT_EQ(current(), "");
  double v = 0;
  EXPECT_EQ(getCurrentSymbolValue(set, &v), 0);
  // Clearing removes the name and the expression at once, but the 7 stays until the next
  // recalculation, which gives an empty expression the value 0.
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(isSymbol(set, "b"), 30);
  EXPECT_EQ(order(), list({"a", "", "c"}));
  ASSERT_EQ(recalculateSymbols(set), 0);
  EXPECT_EQ(getCurrentSymbolValue(set, &v), 0);
  EXPECT_EQ(v, 0.0);
  engineUnderTest().list().current = nullptr;
  EXPECT_EQ(clearCurrentSymbol(set), 0);
}

// ---- Misuse ------------------------------------------------------------------------------

TEST_P(Access, NullOutPointersAndEmptyBuffersGive34AndKeepTheLastError) {
  add({{"a", "1"}});
  ASSERT_EQ(firstCurrentSymbol(set), 0);
  char buffer[4];
  using Call = std::function<int()>;
  struct Case {
    const char* label;
    Call call;
  };
  // The set, name and position are valid in each case, so the null pointer or the size is the only
  // thing left to object to. Sizes passed as int are also tried below zero.
  const Case cases[] = {
      {"getSymbolValue", [&] { return getSymbolValue(set, "a", nullptr); }},
      {"getSymbolValueX", [&] { return getSymbolValueX(set, 0, nullptr); }},
      {"getSymbolExpression null", [&] { return getSymbolExpression(set, "a", nullptr, 4); }},
      {"getSymbolExpression 0", [&] { return getSymbolExpression(set, "a", buffer, 0); }},
      {"getSymbolExpressionX null", [&] { return getSymbolExpressionX(set, 0, nullptr, 4); }},
      {"getSymbolExpressionX 0", [&] { return getSymbolExpressionX(set, 0, buffer, 0); }},
      {"getSymbolIndex", [&] { return getSymbolIndex(set, "a", nullptr); }},
      {"getSymbolName null", [&] { return getSymbolName(set, 0, nullptr, 4); }},
      {"getSymbolName 0", [&] { return getSymbolName(set, 0, buffer, 0); }},
      {"getSymbolName -1", [&] { return getSymbolName(set, 0, buffer, -1); }},
      {"getCurrentSymbolName null", [&] { return getCurrentSymbolName(set, nullptr, 4); }},
      {"getCurrentSymbolName 0", [&] { return getCurrentSymbolName(set, buffer, 0); }},
      {"getCurrentSymbolName min", [&] { return getCurrentSymbolName(set, buffer, INT_MIN); }},
      {"getCurrentSymbolIndex", [&] { return getCurrentSymbolIndex(set, nullptr); }},
      {"getCurrentSymbolValue", [&] { return getCurrentSymbolValue(set, nullptr); }},
      {"getCurrentSymbolExpression null", [&] { return getCurrentSymbolExpression(set, nullptr, 4); }},
      {"getCurrentSymbolExpression 0", [&] { return getCurrentSymbolExpression(set, buffer, 0); }},
      {"getSymbolUnit", [&] { return getSymbolUnit(set, nullptr); }},
      {"setSymbolUnit", [&] { return setSymbolUnit(set, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Renews the last error for each case through a real failure. The symbol z does not stay in
    // the set, so the same call fails in the same way each time.
    ASSERT_EQ(addSymbol(set, "z", "1/0"), 1);  // last error 8
    EXPECT_EQ(c.call(), 34);
    EXPECT_EQ(lastError(), 8) << "the failure before is still the one reported";
  }
}

TEST_P(Access, EveryExportAnswers32ForASetThatIsNotOpen) {
  // A number that was valid once is tested as well as numbers that never were, since a closed set
  // must be refused like an unknown one.
  int closed = -1;
  ASSERT_EQ(newSymbols(&closed), 0);
  ASSERT_EQ(closeSymbols(closed), 0);
  double v;
  // These variables only serve as valid targets, so that the set number is the one thing wrong
  // with a call. They are not read afterwards.
  char buffer[8];
  int i;
  int units[5];
  using Call = std::function<int(int)>;
  const Call calls[] = {
      [&](int s) { return getSymbolValue(s, "a", &v); },
      [&](int s) { return getSymbolValueX(s, 0, &v); },
      [&](int s) { return setSymbolValue(s, "a", 1); },
      [&](int s) { return setSymbolValueX(s, 0, 1); },
      [&](int s) { return getSymbolExpression(s, "a", buffer, 8); },
      [&](int s) { return getSymbolExpressionX(s, 0, buffer, 8); },
      [&](int s) { return setSymbolExpression(s, "a", "1"); },
      [&](int s) { return setSymbolExpressionX(s, 0, "1"); },
      [&](int s) { return getSymbolIndex(s, "a", &i); },
      [&](int s) { return getSymbolName(s, 0, buffer, 8); },
      [&](int s) { return isSymbol(s, "a"); },
      [&](int s) { return isBasicSymbol(s, "a"); },
      [&](int s) { return firstCurrentSymbol(s); },
      [&](int s) { return lastCurrentSymbol(s); },
      [&](int s) { return findCurrentSymbol(s, "a"); },
      [&](int s) { return findCurrentSymbolX(s, 0); },
      [&](int s) { return prevCurrentSymbol(s); },
      [&](int s) { return nextCurrentSymbol(s); },
      [&](int s) { return setCurrentSymbol(s, "a=1"); },
      [&](int s) { return clearCurrentSymbol(s); },
      [&](int s) { return getCurrentSymbolName(s, buffer, 8); },
      [&](int s) { return getCurrentSymbolIndex(s, &i); },
      [&](int s) { return getCurrentSymbolValue(s, &v); },
      [&](int s) { return getCurrentSymbolExpression(s, buffer, 8); },
      [&](int s) { return addSymbol(s, "a", "1"); },
      [&](int s) { return newSymbolBeforeCurrent(s); },
      [&](int s) { return newSymbolAfterCurrent(s); },
      [&](int s) { return insertSymbolBeforeCurrent(s, "a", "1"); },
      [&](int s) { return insertSymbolAfterCurrent(s, "a", "1"); },
      [&](int s) { return insertSymbolBefore(s, 0, "a", "1"); },
      [&](int s) { return insertSymbolAfter(s, 0, "a", "1"); },
      [&](int s) { return deleteCurrentSymbol(s); },
      [&](int s) { return getSymbolUnit(s, units); },
      [&](int s) { return setSymbolUnit(s, units); },
      [&](int s) { return reloadSymbols(s); },
      [&](int s) { return saveSymbols(s); },
      [&](int s) { return saveAsSymbols(s, "x.sym"); },
      [&](int s) { return recalculateSymbols(s); },
  };
  ASSERT_EQ(addSymbol(set, "a", "1"), 0);
  // -1 is left out on purpose: it does not count as a set that is not open, but names a working
  // state that the calls accept.
  for (int bad : {closed, -2, 256, INT_MAX, INT_MIN}) {
    for (std::size_t k = 0; k < std::size(calls); ++k) {
      // The calls have no labels, so the trace gives the index in the table above, counted from 0.
      SCOPED_TRACE(::testing::Message() << "set " << bad << ", call " << k);
      EXPECT_EQ(calls[k](bad), 32);
    }
  }
  // The table contains calls that delete, clear and insert, so one that reached the open set by
  // mistake would show in its order or value.
  EXPECT_EQ(order(), list({"a"})) << "nothing happened to the open set";
  EXPECT_EQ(value("a"), 1.0);
}

}  // namespace
// Parameterised tests run only once their suite is instantiated, so without this line none of the
// tests above would be carried out.
RFSYM_BOTH_INTERFACES(Access);

}  // namespace rfsym::testing
