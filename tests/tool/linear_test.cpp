// Explaining the dropped lines of a file takes a bounded number of scratch
// sets, not one per line: the library's rfsym_openSymbols is counted here, where
// this program's own definition stands in front of the shared library's.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "rfsym.h"
#include "symfile/symfile.h"
#include "tool_runner.h"

namespace {

int g_opens = 0;

}  // namespace

// The tool opens its sets on an engine of its own.
extern "C" int rfsym_openSymbols(rfsym_engine* engine, const char* fileName, int* setIndex) {
  using Open = int (*)(rfsym_engine*, const char*, int*);
  static Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "rfsym_openSymbols"));
  ++g_opens;
  return real ? real(engine, fileName, setIndex) : 1;
}

namespace rfsym::tool {
namespace {

// Opens the file, explains its dropped lines, and counts the sets opened
// for the explaining.
struct Explained {
  std::vector<DroppedLine> dropped;
  int opens = 0;
};

Explained explain(const std::string& path) {
  int start = g_opens;
  SymbolSet set = SymbolSet::open(path);
  int before = g_opens;
  EXPECT_EQ(before - start, 1) << "openSymbols is not counted";
  Explained e;
  e.dropped = explainDroppedLines(set, readSymbolFileLines(path));
  e.opens = g_opens - before;
  return e;
}

TEST(ToolExplainCost, AlternatingKeptAndDroppedLinesTakeOneScratchSet) {
  testing::TempDir dir;
  std::string text;
  constexpr int kPairs = 2000;
  for (int k = 0; k < kPairs; ++k) {
    std::string n = std::to_string(k);
    text += "a" + n + "=" + n + "\n";                 // kept
    text += "b" + n + "=a" + n + "*zz\n";             // dropped: zz is nowhere
    text += "c" + n + "=LOG(a" + n + "-1e9)\n";       // dropped: out of range
  }
  std::string path = dir.write("alt.sym", text);
  Explained e = explain(path);
  ASSERT_EQ(e.dropped.size(), 2u * kPairs);
  EXPECT_LE(e.opens, 1);
  for (int k = 0; k < kPairs; k += 499) {
    SCOPED_TRACE(k);
    EXPECT_EQ(e.dropped[2 * k].reason.code, 7);
    EXPECT_EQ(e.dropped[2 * k].reason.message, "Symbol 'zz' is not defined");
    EXPECT_EQ(e.dropped[2 * k + 1].reason.code, 23);
  }
}

TEST(ToolExplainCost, LinesThatNameLaterSymbolsTakeNoScratchSetOfTheirOwn) {
  testing::TempDir dir;
  std::string text;
  constexpr int kPairs = 2000;
  for (int k = 0; k < kPairs; ++k) {
    std::string n = std::to_string(k), next = std::to_string(k + 1);
    text += "a" + n + "=1\n";
    text += "a" + next + "x=a" + next + "+1\n";  // a(k+1) stands on the next line
    text += "a" + next + "=9\n";
  }
  std::string path = dir.write("later.sym", text);
  Explained e = explain(path);
  ASSERT_EQ(e.dropped.size(), 2u * kPairs - 1);  // the first a(k+1) is kept, the second repeats it
  EXPECT_LE(e.opens, 1);
  EXPECT_EQ(e.dropped[0].reason.message, "Symbol 'a1' is not defined");
  EXPECT_EQ(e.dropped[1].reason.code, 13);
  EXPECT_EQ(e.dropped[2].reason.message, "Symbol 'a2' is not defined");
}

TEST(ToolExplainCost, ALineThatNamesALaterSymbolSeesOnlyTheSymbolsBeforeIt) {
  testing::TempDir dir;
  // b names c, which the file defines only after it; d repeats a.
  // e names itself and f, both further down; g's 2f may read as a number.
  std::string path = dir.write(
      "later.sym", "a=1\nb=a+c\nc=2\nd=3\na=4\nd=a+1\nf=e\ne=e+f\ng=2f\ne=5\nf=6\n");
  Explained e = explain(path);
  ASSERT_EQ(e.dropped.size(), 6u);
  EXPECT_EQ(e.dropped[0].reason.message, "Symbol 'c' is not defined");
  EXPECT_EQ(e.dropped[1].reason.code, 13);
  EXPECT_EQ(e.dropped[2].reason.code, 13);
  EXPECT_EQ(e.dropped[3].reason.message, "Symbol 'e' is not defined");  // f=e
  EXPECT_EQ(e.dropped[4].reason.message, "Symbol 'e' is not defined");  // e=e+f
  // g=2f: whatever the library makes of it on a, c and d alone.
  SymbolSet before = SymbolSet::open(dir.write("before.sym", "a=1\nc=2\nd=3\n"));
  Outcome o = before.probe("g=2f");
  EXPECT_EQ(e.dropped[5].reason.code, o.problem.code);
  EXPECT_EQ(e.dropped[5].reason.message, o.problem.message);
}

}  // namespace
}  // namespace rfsym::tool
