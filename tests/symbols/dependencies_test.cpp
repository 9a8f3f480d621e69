// The dependency graph read from a list: what each symbol uses and what
// uses it, what varies with the frequency, and what a change reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/engine_fixture.h"
#include "symbols/dependencies.h"
#include "list_support.h"
#include "symbols/symbols.h"

namespace rfsym::testing {
namespace {

namespace sym = rfsym::symbols;
using Positions = std::vector<std::uint32_t>;

class Dependencies : public EngineTest {
 protected:
  sym::DependencyGraph& graph() { return defaultEngine().list().dependencies; }
  Positions refresh() { return sym::refreshDependencies(defaultEngine()); }
  const sym::DependencyGraph::Node& node(std::uint32_t i) { return graph().nodes().at(i); }
};

TEST_F(Dependencies, UsesAndUsersFollowTheNamesAsTheReaderSeesThem) {
  struct Case {
    const char* expression;
    Positions uses;  // of a (0), b (1), c (2)
    bool self;
    bool frequency;
  };
  const Case cases[] = {
      {"a+b", {0, 1}, false, false},
      {"a*a+a", {0}, false, false},             // one use however often named
      {" a + b ;c is in the comment", {0, 1}, false, false},
      {"a b", {}, false, false},                // blanks removed: the name ab
      {"1e3*b+2E-1", {1}, false, false},        // the letters of exponents are no names
      {"b(1)+c", {}, true, false},              // b( is a call; c is the symbol itself
      {"freq()*a", {0}, false, true},           // built-ins in any letter case
      {"FREQTAB(0,1)+d", {}, false, true},      // d stands after: not visible
      {"FREQ+a_b+A", {}, false, false},         // names, not calls; none of them defined
      {"SIN(a)+SQTR(b)", {0, 1}, false, false}, // an unknown function varies with nothing
  };
  for (const Case& c : cases) {
    rfsym::resetEngine();
    appendRaw(defaultEngine(), "a", "1");
    appendRaw(defaultEngine(), "b", "2");
    appendRaw(defaultEngine(), "c", c.expression);
    appendRaw(defaultEngine(), "d", "c+1");
    refresh();
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(node(2).uses, c.uses);
    EXPECT_EQ(node(2).usesItself, c.self);
    EXPECT_EQ(node(2).callsFrequency, c.frequency);
    EXPECT_EQ(node(3).uses, Positions({2}));
    EXPECT_EQ(node(3).varies, c.frequency ? sym::Varies::kFrequency : sym::Varies::kNothing);
    for (std::uint32_t u : c.uses) {
      const Positions& by = node(u).usedBy;
      EXPECT_NE(std::find(by.begin(), by.end(), 2u), by.end()) << "position " << u;
    }
  }
}

TEST_F(Dependencies, FrequencyDependenceTravelsThroughUses) {
  Engine& e = defaultEngine();
  appendRaw(e, "f", "FREQ()");
  appendRaw(e, "k", "2");
  appendRaw(e, "g", "k*3");
  appendRaw(e, "h", "g+f");
  appendRaw(e, "m", "h*0");  // depends on f however its value comes out
  appendRaw(e, "n", "g+k");
  refresh();
  const sym::Varies want[] = {sym::Varies::kFrequency, sym::Varies::kNothing, sym::Varies::kNothing,
                              sym::Varies::kFrequency, sym::Varies::kFrequency, sym::Varies::kNothing};
  for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(node(i).varies, want[i]) << "position " << i;
  EXPECT_EQ(node(2).usedBy, Positions({3, 5}));
  EXPECT_EQ(graph().reach({1}), Positions({1, 2, 3, 4, 5}));
  EXPECT_EQ(graph().reach({0}), Positions({0, 3, 4}));
  EXPECT_EQ(graph().reach({4}), Positions({4}));
  EXPECT_EQ(graph().reach({}), Positions());
}

TEST_F(Dependencies, ARefreshAnswersWhatChangedSinceTheLastOne) {
  Engine& e = defaultEngine();
  sym::Symbol* x = appendRaw(e, "x", "1");
  sym::Symbol* y = appendRaw(e, "y", "x+1");
  appendRaw(e, "u", "b+1");  // b is no symbol yet
  appendRaw(e, "z", "y*2");
  EXPECT_EQ(refresh(), Positions({0, 1, 2, 3})) << "the first read answers every symbol";
  EXPECT_EQ(refresh(), Positions()) << "nothing changed";

  sym::setExpressionText(e, *x, "5");
  EXPECT_EQ(refresh(), Positions({0}));
  EXPECT_EQ(graph().reach({0}), Positions({0, 1, 3}));

  // A redefinition that changes the graph: y no longer uses x.
  sym::setExpressionText(e, *y, "7");
  EXPECT_EQ(refresh(), Positions({1}));
  EXPECT_EQ(node(1).uses, Positions());
  EXPECT_EQ(node(0).usedBy, Positions());
  EXPECT_EQ(graph().reach({0}), Positions({0}));

  // x renamed to b: x's name and u's use both changed, though u's text did not.
  sym::renameSymbol(e, x, "b");
  EXPECT_EQ(refresh(), Positions({0, 2}));
  EXPECT_EQ(node(2).uses, Positions({0}));

  // A symbol linked in front moves every position; only it is new.
  sym::Symbol* w = sym::newSymbolRecord();
  sym::linkSymbol(e, e.list().first, w, false);
  sym::renameSymbol(e, w, "w");
  sym::setExpressionText(e, *w, "3");
  EXPECT_EQ(refresh(), Positions({0}));
  EXPECT_EQ(node(4).uses, Positions({2})) << "z uses y, now at position 2";

  sym::clearSymbolList(e);
  EXPECT_FALSE(graph().read()) << "an emptied list leaves nothing to compare with";
  appendRaw(e, "x", "1");
  EXPECT_EQ(refresh(), Positions({0}));
}

TEST_F(Dependencies, ASymbolThatUsesItselfIsNoCycleOfTheGraph) {
  Engine& e = defaultEngine();
  appendRaw(e, "n", "n+1");
  appendRaw(e, "m", "n*2+m");
  refresh();
  EXPECT_TRUE(node(0).usesItself);
  EXPECT_EQ(node(0).uses, Positions());
  EXPECT_EQ(node(0).usedBy, Positions({1}));
  EXPECT_TRUE(node(1).usesItself);
  EXPECT_EQ(graph().reach({0}), Positions({0, 1}));
  EXPECT_EQ(graph().reach({1}), Positions({1}));
}

}  // namespace
}  // namespace rfsym::testing
