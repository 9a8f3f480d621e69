// Definitions: parsing and the name rules, storing, the recalculation under
// the lookup boundary, and the undo of insertions, redefinitions and
// removals that would break a set.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "list_support.h"
#include "support/engine_fixture.h"
#include "symbols/symbols.h"

namespace rfsym::testing {
namespace {

using symbols::defineSymbol;
using symbols::findSymbol;
using symbols::Symbol;

class Definitions : public EngineTest {
 protected:
  Engine& e = defaultEngine();

  // Appends definitions that must all succeed.
  void define(std::initializer_list<const char*> texts) {
    for (const char* t : texts) ASSERT_EQ(symbols::insertDefinition(e, t, symbols::kAppend), 0) << t;
  }
  double valueOf(const char* name) {
    Symbol* s = findSymbol(e, name);
    EXPECT_NE(s, nullptr) << name;
    return s ? s->value : -999.0;
  }
  std::string expressionOf(const char* name) {
    Symbol* s = findSymbol(e, name);
    return s ? s->expression : "<none>";
  }
  void makeCurrent(const char* name) {
    e.list().current = findSymbol(e, name);
    ASSERT_NE(e.list().current, nullptr) << name;
  }
};

// ---- Parsing and the name rules -------------------------------------------------

TEST_F(Definitions, MalformedTextsFailWithTheirCodeAndStoreNothing) {
  struct Case {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"", 19},
      {"   \t\r\n", 19},
      {"\x80\xff", 19},  // bytes from 0x80 up are blanks
      {"x-y=3", 24},
      {"x;c=1", 24},     // a ";" right after the name
      {"x.y=1", 24},
      {"a b+c=1", 24},
      {std::string(512, 'n') + "=1", 24},  // the 512th name character
      {"=3", 1},
      {" = 3", 1},
      {"1x=3", 2},
      {"_x=3", 2},
      {"9=3", 2},
      {"x", 3},
      {"x=", 3},
      {"x = ", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    e.error.set(55);
    EXPECT_EQ(defineSymbol(e, c.text, symbols::kAppend), 1);
    EXPECT_EQ(lastError(), c.code);
    EXPECT_EQ(symbols::symbolCount(e), 0);
  }
}

TEST_F(Definitions, BlanksGoBeforeTheCommentAndStayInIt) {
  define({"a=3"});
  struct Case {
    const char* text;
    const char* name;
    const char* expression;
    double value;
  };
  const Case cases[] = {
      {"w = 2 * a + 1 ; width ", "w", "2*a+1; width ", 7},
      {"my var=3", "myvar", "3", 3},
      {"t\t=\t4", "t", "4", 4},
      {"h\x80i=2", "hi", "2", 2},
      {"k=1;a ; b", "k", "1;a ; b", 1},
      {"c=;only a comment", "c", ";only a comment", 0},
      {"Under_score_9 = a", "Under_score_9", "a", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    e.error.set(55);
    ASSERT_EQ(defineSymbol(e, c.text, symbols::kAppend), 0);
    EXPECT_EQ(lastError(), 0) << "a definition clears the last error once split";
    EXPECT_EQ(expressionOf(c.name), c.expression);
    EXPECT_DOUBLE_EQ(valueOf(c.name), c.value);
  }
}

TEST_F(Definitions, NamesUpTo511CharactersAreAccepted) {
  std::string name = "N" + std::string(510, 'x');
  ASSERT_EQ(defineSymbol(e, name + "=2", symbols::kAppend), 0);
  ASSERT_NE(findSymbol(e, name), nullptr);
  EXPECT_EQ(findSymbol(e, name)->name.size(), 511u);
}

TEST_F(Definitions, ALongExpressionIsStoredCutTo1023Characters) {
  std::string comment(1096, 'c');
  std::string expression = "1;" + comment;  // 1098 characters, evaluates to 1
  ASSERT_EQ(defineSymbol(e, "x=" + expression, symbols::kAppend), 0);
  EXPECT_EQ(expressionOf("x"), expression.substr(0, 1023));
  EXPECT_EQ(valueOf("x"), 1.0);
}

TEST_F(Definitions, ANameThatExistsIsRefusedAfterTheEvaluation) {
  define({"x=1"});
  EXPECT_EQ(defineSymbol(e, "x=2", symbols::kAppend), 1);
  EXPECT_EQ(lastError(), 13);
  EXPECT_EQ(defineSymbol(e, "x=1/0", symbols::kAppend), 1);
  EXPECT_EQ(lastError(), 8) << "the evaluation runs before the duplicate test";
  EXPECT_EQ(namesOf(e), names({"x"}));
  EXPECT_EQ(valueOf("x"), 1.0);
}

TEST_F(Definitions, ANameMayBeUsedBeforeItsDefinitionOnlyByTheRecalculationsVerdict) {
  define({"p=1", "q=2"});
  makeCurrent("q");
  EXPECT_EQ(defineSymbol(e, "r=q*2", symbols::kBefore), 0) << "defining sees the whole set";
  EXPECT_EQ(namesOf(e), names({"p", "r", "q"}));
  EXPECT_EQ(symbols::recalculateAll(e), 1);
  EXPECT_EQ(lastError(), 7) << "recalculating sees only what stands before";
}

// ---- Insertion ------------------------------------------------------------------

TEST_F(Definitions, AnInsertionThatBreaksTheSetIsTakenBack) {
  define({"p=1", "q=2"});
  makeCurrent("q");
  EXPECT_EQ(symbols::insertDefinition(e, "r=q*2", symbols::kBefore), 1);
  EXPECT_EQ(lastError(), 15);
  EXPECT_EQ(namesOf(e), names({"p", "q"}));
  EXPECT_EQ(currentName(e), "q");
  EXPECT_EQ(valueOf("p"), 1.0);
  EXPECT_EQ(valueOf("q"), 2.0);
  EXPECT_EQ(symbols::insertDefinition(e, "r=q*2", symbols::kAppend), 0);
  EXPECT_EQ(valueOf("r"), 4.0);
}

TEST_F(Definitions, InsertingBeforeOrAfterTheCurrentSymbolMakesTheNewOneCurrent) {
  define({"p=1", "q=2"});
  struct Case {
    int mode;
    std::vector<std::string> order;
  };
  const Case cases[] = {{symbols::kBefore, names({"p", "n", "q"})},
                        {symbols::kAfter, names({"p", "q", "n"})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    makeCurrent("q");
    ASSERT_EQ(symbols::insertDefinition(e, "n=p+1", c.mode), 0);
    EXPECT_EQ(namesOf(e), c.order);
    EXPECT_EQ(currentName(e), "n");
    makeCurrent("n");
    ASSERT_EQ(symbols::removeCurrentSymbol(e), 0);
  }
}

// ---- Redefinition ---------------------------------------------------------------

TEST_F(Definitions, RenamingASymbolThatOthersUseIsUndoneWith17) {
  define({"p=1", "q=p*2"});
  makeCurrent("p");
  EXPECT_EQ(symbols::redefineCurrentSymbol(e, "x=1"), 1);
  int code = 0;
  EXPECT_EQ(lastMessage(&code), "Symbol 'p' can not be renamed");
  EXPECT_EQ(code, 17);
  EXPECT_EQ(namesOf(e), names({"p", "q"}));
  EXPECT_EQ(expressionOf("p"), "1");
  EXPECT_EQ(valueOf("p"), 1.0);
  EXPECT_EQ(findSymbol(e, "x"), nullptr);
  EXPECT_EQ(valueOf("q"), 0.0) << "q keeps what the failed pass left";
  EXPECT_EQ(symbols::recalculateAll(e), 0);
  EXPECT_EQ(valueOf("q"), 2.0);
}

TEST_F(Definitions, UsingASymbolThatStandsLaterIsUndoneWith17) {
  define({"a=1", "b=2"});
  makeCurrent("a");
  EXPECT_EQ(symbols::redefineCurrentSymbol(e, "a=b"), 1);
  EXPECT_EQ(lastMessage(), "Symbol 'b' can not be renamed");
  EXPECT_EQ(expressionOf("a"), "1");
}

TEST_F(Definitions, ARedefinitionRecalculatesEveryLaterSymbol) {
  define({"a=1", "b=a*2", "c=b+1"});
  makeCurrent("a");
  ASSERT_EQ(symbols::redefineCurrentSymbol(e, "a=5"), 0);
  EXPECT_EQ(valueOf("b"), 10.0);
  EXPECT_EQ(valueOf("c"), 11.0);
  makeCurrent("c");
  ASSERT_EQ(symbols::redefineCurrentSymbol(e, "gamma = b*3"), 0) << "a rename nobody minds";
  EXPECT_EQ(findSymbol(e, "c"), nullptr);
  EXPECT_EQ(namesOf(e), names({"a", "b", "gamma"}));
  EXPECT_EQ(valueOf("gamma"), 30.0);
}

TEST_F(Definitions, AFailedRedefinitionKeepsNameExpressionAndValue) {
  define({"p=1", "q=p+1"});
  struct Case {
    const char* text;
    int code;
  };
  const Case cases[] = {{"p=2+", 4}, {"p=1/0", 8}, {"q=3", 13}, {"1p=3", 2}, {"", 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    makeCurrent("p");
    EXPECT_EQ(symbols::redefineCurrentSymbol(e, c.text), 1);
    EXPECT_EQ(lastError(), c.code);
    EXPECT_EQ(namesOf(e), names({"p", "q"}));
    EXPECT_EQ(expressionOf("p"), "1");
    EXPECT_EQ(valueOf("p"), 1.0);
    EXPECT_EQ(currentName(e), "p");
  }
}

// The old text comes back with the program it had, which is run, not
// compiled again; the later symbols still see it by its name.
TEST_F(Definitions, AFailedRedefinitionGivesBackTheProgramItHad) {
  define({"p=2*3", "q=p+1"});
  makeCurrent("p");
  const void* program = findSymbol(e, "p")->program.address();
  ASSERT_NE(program, nullptr) << "the recalculation compiled p";
  EXPECT_EQ(symbols::redefineCurrentSymbol(e, "p=q"), 1);  // q stands later: undone
  Symbol* p = findSymbol(e, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->program.address(), program);
  EXPECT_EQ(p->value, 6.0);
  ASSERT_EQ(symbols::recalculateAll(e), 0);
  EXPECT_EQ(findSymbol(e, "p")->program.address(), program);
  EXPECT_EQ(valueOf("q"), 7.0);
}

TEST_F(Definitions, RedefiningWithoutACurrentSymbolDoesNothing) {
  define({"p=1"});
  e.list().current = nullptr;
  e.error.set(42);
  EXPECT_EQ(symbols::redefineCurrentSymbol(e, "p=2"), 0);
  EXPECT_EQ(lastError(), 42);
  EXPECT_EQ(valueOf("p"), 1.0);
}

// ---- Recalculation --------------------------------------------------------------

TEST_F(Definitions, ARecalculationStopsAtTheFirstFailure) {
  define({"a=1", "b=a+1", "c=b+1"});
  findSymbol(e, "a")->value = 10;  // stale values the pass recomputes
  setExpressionText(e, *findSymbol(e, "b"), "nowhere");
  findSymbol(e, "c")->value = 77;
  EXPECT_EQ(symbols::recalculateAll(e), 1);
  EXPECT_EQ(lastError(), 7);
  EXPECT_EQ(valueOf("a"), 1.0);
  EXPECT_EQ(valueOf("b"), 0.0);
  EXPECT_EQ(valueOf("c"), 77.0) << "symbols after the failure are not reached";
  EXPECT_EQ(e.recalculation, nullptr);
  EXPECT_NE(findSymbol(e, "c"), nullptr) << "the boundary is gone after the pass";
}

TEST_F(Definitions, ARecalculationLeavesTheLastErrorAloneOnSuccess) {
  define({"a=1", "b=a+1"});
  e.error.set(101);
  EXPECT_EQ(symbols::recalculateAll(e), 0);
  EXPECT_EQ(lastError(), 101);
}

TEST_F(Definitions, EachSymbolSeesItselfAndTheSymbolsBeforeIt) {
  define({"a=1", "b=a+1", "c=b+a"});
  setExpressionText(e, *findSymbol(e, "a"), "c");  // a now uses a later symbol
  EXPECT_EQ(symbols::recalculateAll(e), 1);
  EXPECT_EQ(lastMessage(), "Symbol 'c' is not defined");
}

// ---- Removal --------------------------------------------------------------------

TEST_F(Definitions, RemovalMakesTheSuccessorOrForTheLastThePredecessorCurrent) {
  struct Case {
    const char* removed;
    std::vector<std::string> order;
    const char* current;
  };
  const Case cases[] = {{"a", names({"b", "c"}), "b"},
                        {"b", names({"a", "c"}), "c"},
                        {"c", names({"a", "b"}), "b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    symbols::clearSymbolList(e);
    define({"a=1", "b=2", "c=3"});
    makeCurrent(c.removed);
    EXPECT_EQ(symbols::removeCurrentSymbol(e), 0);
    EXPECT_EQ(namesOf(e), c.order);
    EXPECT_EQ(currentName(e), c.current);
    EXPECT_EQ(findSymbol(e, c.removed), nullptr);
  }
}

TEST_F(Definitions, RemovingTheOnlySymbolLeavesAnEmptyList) {
  define({"a=1"});
  makeCurrent("a");
  EXPECT_EQ(symbols::removeCurrentSymbol(e), 0);
  EXPECT_EQ(e.list().first, nullptr);
  EXPECT_EQ(e.list().current, nullptr);
  EXPECT_EQ(symbols::removeCurrentSymbol(e), 0) << "nothing current: nothing to do";
}

TEST_F(Definitions, ASymbolThatOthersNeedIsPutBackWith16) {
  struct Case {
    std::initializer_list<const char*> set;
    const char* removed;
  };
  const Case cases[] = {{{"a=1", "b=a*2"}, "a"},
                        {{"x=5", "a=1", "b=a*2"}, "a"},
                        {{"a=1", "m=3", "b=a*m"}, "m"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    symbols::clearSymbolList(e);
    define(c.set);
    std::vector<std::string> order = namesOf(e);
    std::vector<double> values;
    for (Symbol* s = e.list().first; s; s = s->next) values.push_back(s->value);
    makeCurrent(c.removed);
    EXPECT_EQ(symbols::removeCurrentSymbol(e), 1);
    EXPECT_EQ(lastError(), 16);
    EXPECT_EQ(namesOf(e), order);
    EXPECT_EQ(currentName(e), c.removed);
    std::size_t i = 0;
    for (Symbol* s = e.list().first; s; s = s->next) EXPECT_EQ(s->value, values[i++]) << s->name;
  }
}

// ---- Reading a file: division by zero ------------------------------------------------

TEST_F(Definitions, ADivisionByZeroIsStoredAsZeroOnlyWhileReading) {
  EXPECT_EQ(symbols::insertDefinition(e, "z=1/0", symbols::kAppend), 1);
  EXPECT_EQ(lastError(), 8);
  EXPECT_EQ(symbols::symbolCount(e), 0);
  define({"a=2"});
  EXPECT_EQ(defineSymbol(e, std::string_view("z=1/0"), symbols::kAppend,
                         symbols::Origin::kFileLine), 0);
  EXPECT_EQ(valueOf("z"), 0.0);

  // Until z goes, the set does not recalculate: an insertion stays with 15,
  // and another symbol's redefinition fails with 8.
  EXPECT_EQ(symbols::insertDefinition(e, "n=a+1", symbols::kAppend), 1);
  EXPECT_EQ(lastError(), 15);
  EXPECT_EQ(namesOf(e), names({"a", "z", "n"}));
  makeCurrent("a");
  EXPECT_EQ(symbols::redefineCurrentSymbol(e, "a=3"), 1);
  EXPECT_EQ(lastError(), 8);
  EXPECT_EQ(expressionOf("a"), "2");
}

// ---- The basic-symbol test ------------------------------------------------------------

TEST_F(Definitions, BasicMeansNoEarlierNameOccursWholeAtItsFirstOccurrence) {
  struct Case {
    const char* expression;
    bool basic;
  };
  const Case cases[] = {
      {"2*p", false},   {"2*px", true},   {"p1*2", true},  {"px+p", true},
      {"p", false},     {"(p)", false},   {"p_2", false},  {"x_p", false},
      {"3;p", false},   {"3;ap", true},   {"7", true},     {"", true},
      {"pp+1", true},   {"o*2", false},   {"2*po+o", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    symbols::clearSymbolList(e);
    appendRaw(e, "o");
    appendRaw(e, "");  // unnamed symbols are passed over
    appendRaw(e, "p");
    Symbol* q = appendRaw(e, "q", c.expression);
    appendRaw(e, "later");
    EXPECT_EQ(symbols::isBasic(e, q), c.basic);
  }
}

TEST_F(Definitions, BasicLooksOnlyAtSymbolsBefore) {
  Symbol* p = appendRaw(e, "p", "3");
  appendRaw(e, "q", "p*2");
  Symbol* r = appendRaw(e, "r", "later+1");
  appendRaw(e, "later", "1");
  EXPECT_TRUE(symbols::isBasic(e, p));
  EXPECT_TRUE(symbols::isBasic(e, r));
  EXPECT_TRUE(symbols::isBasic(e, nullptr));
}

// The rule read straight: each named symbol before s, first occurrence only.
bool basicByTheRule(const Symbol* s) {
  auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (const Symbol* p = s->prev; p; p = p->prev) {
    if (p->name.empty()) continue;
    std::size_t at = s->expression.find(p->name);
    if (at == std::string::npos) continue;
    std::size_t end = at + p->name.size();
    if ((at == 0 || !alnum(s->expression[at - 1])) &&
        (end == s->expression.size() || !alnum(s->expression[end])))
      return false;
  }
  return true;
}

// Random names and expressions over a small alphabet, so that names overlap
// and touch one another in every way.
TEST_F(Definitions, BasicAgreesWithTheRuleOnRandomSets) {
  std::mt19937 rng(99);
  const std::string alphabet = "ab_1+*;";
  auto randomText = [&](std::size_t length, bool name) {
    std::string t;
    if (name) t.push_back("ab"[rng() % 2]);
    while (t.size() < length) t.push_back(alphabet[rng() % (name ? 3 : alphabet.size())]);
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    symbols::clearSymbolList(e);
    int count = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) {
      std::string name = randomText(1 + rng() % 4, true);
      if (findSymbol(e, name)) continue;
      appendRaw(e, name, randomText(rng() % 30, false));
    }
    for (Symbol* s = e.list().first; s; s = s->next)
      ASSERT_EQ(symbols::isBasic(e, s), basicByTheRule(s)) << s->name << "=" << s->expression;
  }
}

}  // namespace
}  // namespace rfsym::testing
