// The symbol list: linking by insert mode, lookup by name under the
// boundary, lookup by position, and the indexes kept in step with the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "list_support.h"
#include "support/engine_fixture.h"
#include "symbols/symbols.h"

namespace rfsym::testing {
namespace {

using symbols::findSymbol;
using symbols::indexOfSymbol;
using symbols::Symbol;
using symbols::symbolAt;

class SymbolList : public EngineTest {
 protected:
  Engine& e = defaultEngine();

  // p, q, r with q current.
  void pqr() {
    appendRaw(e, "p");
    Symbol* q = appendRaw(e, "q");
    appendRaw(e, "r");
    e.list().current = q;
  }
};

TEST_F(SymbolList, LinkingIntoAnEmptyListMakesFirstLastAndCurrent) {
  for (int mode : {symbols::kBefore, symbols::kAfter, symbols::kAppend}) {
    SCOPED_TRACE(mode);
    symbols::clearSymbolList(e);
    Symbol* n = symbols::newEmptySymbol(e, mode);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(e.list().first, n);
    EXPECT_EQ(e.list().last, n);
    EXPECT_EQ(e.list().current, n);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(n->prev, nullptr);
  }
}

TEST_F(SymbolList, InsertModesPlaceTheNewSymbolAndMoveTheCurrentOne) {
  struct Case {
    int mode;
    bool currentIsQ;  // false: no current symbol in the non-empty list
    std::vector<std::string> order;
    const char* current;
  };
  const Case cases[] = {
      {symbols::kBefore, true, names({"p", "n", "q", "r"}), "n"},
      {symbols::kAfter, true, names({"p", "q", "n", "r"}), "n"},
      {symbols::kAppend, true, names({"p", "q", "r", "n"}), "q"},
      // Without a current symbol the anchor is the last one and nothing
      // becomes current.
      {symbols::kBefore, false, names({"p", "q", "n", "r"}), "<none>"},
      {symbols::kAfter, false, names({"p", "q", "r", "n"}), "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << (c.currentIsQ ? " at q" : " none"));
    symbols::clearSymbolList(e);
    pqr();
    if (!c.currentIsQ) e.list().current = nullptr;
    Symbol* n = symbols::newEmptySymbol(e, c.mode);
    ASSERT_NE(n, nullptr);
    symbols::renameSymbol(e, n, "n");
    EXPECT_EQ(namesOf(e), c.order);
    EXPECT_EQ(currentName(e), c.current);
    EXPECT_EQ(findSymbol(e, "n"), n);
  }
}

TEST_F(SymbolList, AppendingAfterTheCurrentLastSymbolMakesTheNewOneCurrent) {
  pqr();
  e.list().current = e.list().last;
  Symbol* n = symbols::newEmptySymbol(e, symbols::kAppend);
  EXPECT_EQ(e.list().current, n);
}

TEST_F(SymbolList, ANewEmptySymbolHasEmptyTextAndValueZero) {
  pqr();
  Symbol* n = symbols::newEmptySymbol(e, symbols::kAfter);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name, "");
  EXPECT_TRUE(n->hasExpression);
  EXPECT_EQ(n->expression, "");
  EXPECT_EQ(n->value, 0.0);
}

TEST_F(SymbolList, AnUnknownInsertModeLinksNothing) {
  pqr();
  for (int mode : {-1, 3, 4, 99}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(symbols::newEmptySymbol(e, mode), nullptr);
    EXPECT_EQ(namesOf(e), names({"p", "q", "r"}));
  }
}

TEST_F(SymbolList, FindIsExactAndCaseSensitive) {
  Symbol* f = appendRaw(e, "Freq1");
  appendRaw(e, "Freq10");
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"Freq1", true}, {"freq1", false}, {"FREQ1", false},
                        {"Freq", false}, {"Freq1 ", false}, {"req1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Symbol* s = findSymbol(e, c.name);
    EXPECT_EQ(s != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(s, f);
    }
  }
}

TEST_F(SymbolList, TheBoundaryHidesEverySymbolAfterIt) {
  std::vector<Symbol*> five;
  for (const char* n : {"s0", "s1", "s2", "s3", "s4"}) five.push_back(appendRaw(e, n));
  for (int b = 0; b < 5; ++b) {
    SCOPED_TRACE(b);
    HandBoundary hidden(e, five[static_cast<std::size_t>(b)]);
    for (int i = 0; i < 5; ++i) {
      Symbol* found = findSymbol(e, "s" + std::to_string(i));
      EXPECT_EQ(found, i <= b ? five[static_cast<std::size_t>(i)] : nullptr) << "s" << i;
    }
  }
  EXPECT_EQ(findSymbol(e, "s4"), five[4]);
}

// The stamps of a finished recalculation must not make a later boundary
// see past itself.
TEST_F(SymbolList, StampsOfAnEarlierPassDoNotWidenAHandSetBoundary) {
  std::vector<Symbol*> three;
  for (const char* n : {"a", "b", "c"}) three.push_back(appendRaw(e, n));
  EXPECT_EQ(symbols::recalculateAll(e), 0);  // stamps all three
  ASSERT_NE(three[2]->pass, 0u);
  HandBoundary hidden(e, three[0]);
  EXPECT_EQ(findSymbol(e, "a"), three[0]);
  EXPECT_EQ(findSymbol(e, "b"), nullptr);
  EXPECT_EQ(findSymbol(e, "c"), nullptr);
}

TEST_F(SymbolList, TheEmptyNameFindsTheFirstUnnamedSymbolInListOrder) {
  Symbol* a = appendRaw(e, "a");
  Symbol* u1 = appendRaw(e, "");
  appendRaw(e, "b");
  Symbol* u2 = appendRaw(e, "");
  EXPECT_EQ(findSymbol(e, ""), u1);
  symbols::renameSymbol(e, u1, "named");
  EXPECT_EQ(findSymbol(e, ""), u2);
  EXPECT_EQ(findSymbol(e, "named"), u1);
  HandBoundary hidden(e, a);  // no unnamed symbol up to the boundary
  EXPECT_EQ(findSymbol(e, ""), nullptr);
}

TEST_F(SymbolList, SymbolAtCountsFromTheFirstAndClampsBelowZero) {
  EXPECT_EQ(symbolAt(e, 0), nullptr) << "empty list";
  EXPECT_EQ(symbolAt(e, -1), nullptr) << "empty list";
  std::vector<Symbol*> s;
  for (const char* n : {"a", "b", "c", "d"}) s.push_back(appendRaw(e, n));
  struct Case {
    int position;
    Symbol* expected;
  };
  const Case cases[] = {{-3, s[0]},     {INT_MIN, s[0]}, {0, s[0]},       {1, s[1]},
                        {3, s[3]},      {4, nullptr},    {5, nullptr},    {INT_MAX, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(symbolAt(e, c.position), c.expected);
  }
}

TEST_F(SymbolList, IndexOfSymbolCountsStepsAndGivesTheCountForStrangers) {
  std::vector<Symbol*> s;
  for (const char* n : {"a", "b", "c"}) s.push_back(appendRaw(e, n));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(indexOfSymbol(e, s[static_cast<std::size_t>(i)]), i);
  EXPECT_EQ(indexOfSymbol(e, nullptr), 3);
  Symbol stranger;
  stranger.position = 1;  // a stale position must not pass for membership
  EXPECT_EQ(indexOfSymbol(e, &stranger), 3);
}

TEST_F(SymbolList, ClearingEmptiesListIndexesAndCache) {
  pqr();
  e.cache().append(3);
  symbols::clearSymbolList(e);
  EXPECT_EQ(e.list().first, nullptr);
  EXPECT_EQ(e.list().last, nullptr);
  EXPECT_EQ(e.list().current, nullptr);
  EXPECT_EQ(symbols::symbolCount(e), 0);
  EXPECT_EQ(findSymbol(e, "q"), nullptr);
  EXPECT_EQ(symbolAt(e, 0), nullptr);
  EXPECT_EQ(e.cache().head, nullptr);
  EXPECT_EQ(e.cache().find(3), nullptr) << "the cache's index keeps no released record";
  appendRaw(e, "q");  // the emptied indexes take new symbols
  EXPECT_EQ(namesOf(e), names({"q"}));
}

// A long run of links, renames and lookups against a plain model of the
// list: the name index, the position index and the count must agree with
// the chain after every step.
TEST_F(SymbolList, IndexesStayInStepWithTheChain) {
  std::mt19937 rng(12345);
  std::vector<Symbol*> model;  // the list in order
  int serial = 0;
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  for (int step = 0; step < 3000; ++step) {
    int action = static_cast<int>(rng() % 10);
    if (model.empty() || action < 5) {  // link a new symbol by a random mode
      if (!model.empty()) e.list().current = model[pick(model.size())];
      int mode = static_cast<int>(rng() % 3);
      Symbol* anchor = mode == symbols::kAppend || model.empty() ? (model.empty() ? nullptr : model.back())
                                                                : e.list().current;
      Symbol* n = symbols::newEmptySymbol(e, mode);
      ASSERT_NE(n, nullptr);
      auto at = std::find(model.begin(), model.end(), anchor);
      bool after = mode != symbols::kBefore;
      model.insert(at == model.end() ? model.end() : (after ? at + 1 : at), n);
      if (rng() % 4) symbols::renameSymbol(e, n, "n" + std::to_string(serial++));
    } else if (action < 8) {  // rename, sometimes to the empty name
      Symbol* s = model[pick(model.size())];
      symbols::renameSymbol(e, s, rng() % 5 ? "r" + std::to_string(serial++) : "");
    } else {  // look up by position now and then, so the index is rebuilt
      std::size_t i = pick(model.size());
      ASSERT_EQ(symbolAt(e, static_cast<int>(i)), model[i]);
    }
    if (step % 97 != 0) continue;
    ASSERT_EQ(symbols::symbolCount(e), static_cast<int>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(symbolAt(e, static_cast<int>(i)), model[i]);
      ASSERT_EQ(indexOfSymbol(e, model[i]), static_cast<int>(i));
      if (!model[i]->name.empty()) {
        ASSERT_EQ(findSymbol(e, model[i]->name), model[i]);
      }
    }
  }
  for (int i = 0; i < serial; i += 7) {  // names given up are gone
    for (const char* prefix : {"n", "r"}) {
      std::string name = prefix + std::to_string(i);
      Symbol* s = findSymbol(e, name);
      bool held = std::any_of(model.begin(), model.end(), [&](Symbol* m) { return m->name == name; });
      ASSERT_EQ(s != nullptr, held) << name;
    }
  }
}

// The name index on its own: many inserts and erases in mixed order, with
// probe runs that wrap around the end of the table.
TEST(NameIndex, FindsExactlyWhatWasInsertedAndNotErased) {
  std::mt19937 rng(7);
  symbols::NameIndex index;
  std::vector<std::unique_ptr<Symbol>> pool;
  std::map<std::string, Symbol*> model;
  for (int i = 0; i < 600; ++i) {
    pool.push_back(std::make_unique<Symbol>());
    pool.back()->name = "k" + std::to_string(i);
  }
  for (int step = 0; step < 20000; ++step) {
    Symbol* s = pool[rng() % pool.size()].get();
    if (model.count(s->name)) {
      index.erase(s);
      model.erase(s->name);
    } else {
      index.insert(s);
      model[s->name] = s;
    }
    if (step % 500 != 0) continue;
    ASSERT_EQ(index.size(), model.size());
    ASSERT_LE(index.size() * 2, index.capacity());
    for (auto& p : pool) ASSERT_EQ(index.find(p->name), model.count(p->name) ? p.get() : nullptr);
  }
  index.clear();
  EXPECT_EQ(index.find("k1"), nullptr);
  EXPECT_EQ(index.size(), 0u);
}

}  // namespace
}  // namespace rfsym::testing
