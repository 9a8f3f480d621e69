// rfsym deps reads the set once and walks a reverse index built from it:
// the library's per-name dependants, each a walk of the whole set, are
// counted here, where this program's own definition stands in front of the
// shared library's.  The index itself must name what the library names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>

#include "commands/commands.h"
#include "commands/common.h"
#include "rfsym.h"
#include "tool_runner.h"

namespace {

int g_dependencyCalls = 0;

}  // namespace

extern "C" int rfsym_getSymbolDependency(rfsym_engine* engine, int set, const char* name,
                                         char* buffer, int length, int* count) {
  using Call = int (*)(rfsym_engine*, int, const char*, char*, int, int*);
  static Call real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "rfsym_getSymbolDependency"));
  ++g_dependencyCalls;
  return real ? real(engine, set, name, buffer, length, count) : 1;
}

namespace rfsym::tool {
namespace {

// Names that stand inside others, beside parentheses and powers, twice in one
// expression, in comments and in several letter cases.
constexpr const char* kTricky[] = {
    "a=1",          "ab=2",           "b=a*2",          "c=(a)+b",       "ba=ab-a",
    "d=SIN(a)^ab",  "e=2*ab;uses b",  "f=c*c*c",        "Ab=ab+1",       "g=Ab/b+1e-3",
    "h=MAX(a,ba)",  "i=-a",           "j=e^(f)",        "k=7;a b c",     "l=ABS(Ab)+d+e",
};

TEST(ToolDepsCost, TheReverseIndexNamesWhatTheLibraryNames) {
  SymbolSet set = SymbolSet::scratch();
  for (const char* d : kTricky) ASSERT_TRUE(set.define(d).ok) << d;
  std::vector<Symbol> symbols = set.symbols();
  std::vector<std::vector<int>> users = directUsers(symbols);
  ASSERT_EQ(users.size(), symbols.size());
  int withUsers = 0;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    SCOPED_TRACE(symbols[i].name);
    std::vector<std::string> named;
    for (int u : users[i]) named.push_back(symbols[static_cast<std::size_t>(u)].name);
    EXPECT_EQ(named, set.directDependants(symbols[i].name));
    withUsers += !named.empty();
  }
  EXPECT_GE(withUsers, 6);  // the fixture has uses to compare
}

TEST(ToolDepsCost, AChainOfThousandsAsksTheLibraryOnce) {
  testing::TempDir dir;
  constexpr int kChain = 3000;
  std::string text = "s0=1\n";
  for (int k = 1; k < kChain; ++k)
    text += "s" + std::to_string(k) + "=s" + std::to_string(k - 1) + "+1\n";
  SymbolSet set = SymbolSet::open(dir.write("chain.sym", text));
  ASSERT_EQ(set.count(), kChain);
  int before = g_dependencyCalls;
  std::ostringstream out;
  printDependants(out, set, "s0");
  EXPECT_LE(g_dependencyCalls - before, 1);
  EXPECT_GT(g_dependencyCalls - before, 0) << "getSymbolDependency is not counted";
  EXPECT_NE(out.str().find("direct (1): s1\n"), std::string::npos) << out.str().substr(0, 200);
  EXPECT_NE(out.str().find("transitive (" + std::to_string(kChain - 1) + "): s1, s2, "),
            std::string::npos);
  EXPECT_NE(out.str().find(", s" + std::to_string(kChain - 1) + "\n"), std::string::npos);
}

}  // namespace
}  // namespace rfsym::tool
