// What a read met, told by every command, and a set that is the same
// whatever the frequency it was read at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/session.h"
#include "symfile/symfile.h"
#include "tool_runner.h"

namespace rfsym::tool {
namespace {

using testing::hasLine;
using testing::Output;
using testing::readFile;
using testing::runTool;
using testing::TempDir;

// ang fails below fc, where ASIN's argument leaves its range.
constexpr const char* kAsinModel = "fc=6.557\nang=ASIN(fc/FREQ())\ndeg=ang*180/PI(1)\n";

// The data rows of a CSV sweep, the heading left out.
std::vector<std::string> rowsOf(const std::string& csv) {
  std::vector<std::string> rows;
  std::size_t at = csv.find('\n');
  while (at != std::string::npos && at + 1 < csv.size()) {
    std::size_t end = csv.find('\n', at + 1);
    rows.push_back(csv.substr(at + 1, end - at - 1));
    at = end;
  }
  return rows;
}

TEST(ToolKeepingRead, SweepsUpAndDownGiveTheSameSymbolsAndBits) {
  TempDir dir;
  std::string file = dir.write("asin.sym", kAsinModel);
  Output up = runTool({"sweep", file, "--from", "5", "--to", "15", "--points", "11", "--csv", "--digits", "17"});
  Output down = runTool({"sweep", file, "--from", "15", "--to", "5", "--points", "11", "--csv", "--digits", "17"});
  EXPECT_EQ(up.out.substr(0, up.out.find('\n')), "FREQ,fc,ang,deg") << up.out;
  EXPECT_EQ(down.out.substr(0, down.out.find('\n')), "FREQ,fc,ang,deg") << down.out;
  std::vector<std::string> a = rowsOf(up.out), b = rowsOf(down.out);
  std::reverse(b.begin(), b.end());
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), 11u);
  // Below fc only ang and what follows it have no value; fc has its own.
  EXPECT_EQ(a[0], "5,6.5570000000000004,,");
  EXPECT_EQ(a[1], "6,6.5570000000000004,,");
  EXPECT_EQ(a[2].rfind("7,6.5570000000000004,1.", 0), 0u) << a[2];
  EXPECT_TRUE(hasLine(up.err, {"asin.sym:2:1: warning: 'ang' has no value where the file was read at FREQ 5"})) << up.err;
  EXPECT_FALSE(hasLine(down.err, {"where the file was read"})) << down.err;  // read at 15, it evaluates
  for (const Output* r : {&up, &down}) {
    EXPECT_EQ(r->exit, 1);  // points without values are a failure, never silent
    EXPECT_TRUE(hasLine(r->err, {"and 1 more point,", "symbol 'ang', line 2",
                                 "Argument out of range (code 23)"}))
        << r->err;
  }
}

TEST(ToolKeepingRead, OpensAtEitherSideOfTheFailureHoldTheSameSymbols) {
  TempDir dir;
  std::string file = dir.write("asin.sym", kAsinModel);
  for (const char* f : {"5", "15"}) {
    SCOPED_TRACE(f);
    Output show = runTool({"show", file, "-f", f});
    EXPECT_TRUE(hasLine(show.out, {"asin.sym: 3 symbols"})) << show.out;
    EXPECT_TRUE(hasLine(show.out, {"2", "deg", "ang*180/PI(1)"})) << show.out;
    Output deps = runTool({"deps", file, "ang", "-f", f});
    EXPECT_EQ(deps.exit, 0) << deps.err;
    EXPECT_TRUE(hasLine(deps.out, {"direct (1): deg"})) << deps.out;
  }
  // What uses a symbol without a value has none either: never a number.
  Output none = runTool({"eval", "deg*2", "-s", file, "-f", "5"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(hasLine(none.err, {"'deg*2' uses 'deg', which is not computed: 'ang' (line 2)",
                                  "at FREQ 5"}))
      << none.err;
  // eval at 10 of a set read at 5 and at 15 alike: deg is a symbol either way
  Output eval = runTool({"eval", "deg", "-s", file, "-f", "10"});
  EXPECT_EQ(eval.exit, 0) << eval.err;
  EXPECT_EQ(eval.out.substr(0, 7), "40.9727") << eval.out;
}

// Each fixture raises one thing while it is read; every command tells it,
// with the line, and --strict fails on it.
TEST(ToolReadReport, EveryCommandTellsWhatTheReadMetAndStrictFailsOnIt) {
  struct Case {
    const char* name;
    const char* text;
    const char* told;  // in the line stderr gives, after the file's name, line 2, and the level
    const char* symbol;  // what eval asks for
    bool recalculates;   // at the frequency of the read, so that set changes it
  };
  const Case cases[] = {
      {"lpf.sym", "a=1\nerm=FREQTAB(0,1)\n", "'erm=FREQTAB(0,1)': Read frequency file - No File (code 101",
       "erm", true},
      {"kept.sym", kAsinModel, "'ang' has no value where the file was read at FREQ 5", "fc", false},
      {"dropped.sym", "a=1\nb=zz*a\n", "'b=zz*a' did not become a symbol: Symbol 'zz' is not defined",
       "a", true},
      {"fn.sym", "a=1\nb=SQTR(a)\n", "'b=SQTR(a)': Syntax error (code 20", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string file = dir.write(c.name, c.text);
    std::string warning = "rfsym: " + file + ":2:1: warning: ", error = "rfsym: " + file + ":2:1: error: ";
    Output eval = runTool({"eval", c.symbol, "-s", file, "-f", "5"});
    EXPECT_EQ(eval.exit, 0) << eval.err;
    EXPECT_TRUE(hasLine(eval.err, {warning + c.told})) << eval.err;
    Output strict = runTool({"eval", c.symbol, "-s", file, "-f", "5", "--strict"});
    EXPECT_EQ(strict.exit, 1);
    EXPECT_EQ(strict.out, "");
    EXPECT_TRUE(hasLine(strict.err, {error + c.told})) << strict.err;
    Output sweep = runTool({"sweep", file, "--from", "5", "--to", "5", "--points", "1", "--strict"});
    EXPECT_EQ(sweep.exit, 1);
    Output deps = runTool({"deps", file, c.symbol, "-f", "5"});
    EXPECT_EQ(deps.exit, 0) << deps.err;
    EXPECT_TRUE(hasLine(deps.err, {warning + c.told})) << deps.err;
    Output set = runTool({"set", file, "-f", "5", "zzz=2"});
    EXPECT_EQ(set.exit, c.recalculates ? 0 : 1) << set.err;
    EXPECT_TRUE(hasLine(set.err, {warning + c.told})) << set.err;
    EXPECT_NE(readFile(file).find(c.text), std::string::npos);  // every line stays
  }
}

// set and the session save every line: the ones that fail where the file
// is read stay symbols, and stay in the file.
TEST(ToolKeepingRead, ASaveAfterAKeepingReadWritesEveryLineBack) {
  TempDir dir;
  std::string file = dir.write("asin.sym", kAsinModel);
  // At 5 the set does not recalculate: a change is refused, the file kept
  // whole, and what has no value there is named.
  Output refused = runTool({"set", file, "-f", "5", "fc=7"});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_TRUE(hasLine(refused.err, {"asin.sym:2:1: warning: 'ang' has no value where the file was read at FREQ 5"}))
      << refused.err;
  EXPECT_EQ(readFile(file), kAsinModel);
  Output set = runTool({"set", file, "-f", "10", "fc=7"});
  ASSERT_EQ(set.exit, 0) << set.err;
  EXPECT_EQ(readFile(file), "fc=7\nang=ASIN(fc/FREQ())\ndeg=ang*180/PI(1)\n");
  std::string copy = dir.path("copy.sym");
  Output repl = runTool({"repl", file, "-f", "5"}, "save " + copy + "\nquit\n");
  EXPECT_EQ(readFile(copy), readFile(file)) << repl.err;
  // The library's own save of a set read keeping its failing lines.
  useFrequency(5);
  std::string saved = dir.path("saved.sym");
  {
    SymbolSet kept = SymbolSet::open(file, ReadMode::Keeping);
    ASSERT_EQ(kept.count(), 3);
    ASSERT_TRUE(kept.save(saved).ok);
  }
  std::vector<FileLine> lines = readSymbolFileLines(saved);
  std::vector<std::string> names;
  for (const FileLine& l : lines)
    if (l.kind == LineKind::Definition) names.push_back(parseDefinition(l.text).name);
  EXPECT_EQ(names, (std::vector<std::string>{"fc", "ang", "deg"}));
  noFrequency();
}

TEST(ToolSweepTables, ATableHeldBeyondItsRowsIsToldAndShaded) {
  TempDir dir;
  std::string file = dir.write("m.sym", "h=1.6\ner=FREQTAB(1)\nx=er*h\n");
  dir.write("m.fr1", "2 4.4\n10 4.2\n");
  std::string svg = dir.path("m.svg");
  Output r = runTool({"sweep", file, "--from", "1", "--to", "12", "--points", "12", "--plot", svg, "--format", "csv"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(hasLine(r.err, {"symbol 'er', line 2: table 1 begins at FREQ 2; its first row is held at FREQ 1 (1 point)"}))
      << r.err;
  EXPECT_TRUE(hasLine(r.err, {"symbol 'er', line 2: table 1 ends at FREQ 10; its last row is held from FREQ 11 to 12 (2 points)"}))
      << r.err;
  EXPECT_FALSE(hasLine(r.err, {"symbol 'x'"})) << r.err;  // x reads no table itself
  std::string chart = readFile(svg);
  EXPECT_NE(chart.find("er: table 1 held"), std::string::npos);
  Output inside = runTool({"sweep", file, "--from", "2", "--to", "10", "--points", "3", "--strict"});
  EXPECT_EQ(inside.exit, 0) << inside.err;
  EXPECT_EQ(inside.err, "");
  Output strict = runTool({"sweep", file, "--from", "2", "--to", "11", "--points", "2", "--strict"});
  EXPECT_EQ(strict.exit, 1);
  EXPECT_TRUE(hasLine(strict.err, {"m.sym:2:1: error: symbol 'er', line 2: table 1 ends at FREQ 10"})) << strict.err;
}

TEST(ToolSweepUnits, ModelUnitConvertsTheRangeAndWithoutItTheUnitIsALabel) {
  TempDir dir;
  std::string file = dir.write("g.sym", "f=FREQ()\n");  // the model is in GHz
  struct Case {
    std::vector<std::string> args;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"--unit", "MHz", "--model-unit", "GHz", "--from", "1000", "--to", "2000", "--points", "2", "--csv"},
       "FREQ (MHz),f\n1000,1\n2000,2\n", ""},
      {{"--unit", "ghz", "--model-unit", "MHz", "--from", "1", "--to", "1", "--points", "1", "--csv"},
       "FREQ (ghz),f\n1,1000\n", ""},
      {{"--model-unit", "GHz", "--from", "3", "--to", "3", "--points", "1", "--csv"}, "FREQ (GHz),f\n3,3\n", ""},
      {{"--unit", "MHz", "--from", "1000", "--to", "1000", "--points", "1", "--csv"}, "FREQ (MHz),f\n1000,1000\n",
       "rfsym: note: FREQ in MHz: labels only: give --model-unit to convert\n"},
      {{"--unit", "MHz", "--from", "1000", "--to", "1000", "--points", "1"},
       "FREQ in MHz: labels only: give --model-unit to convert\nFREQ (MHz)     f\n      1000  1000\n", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"sweep", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.out);
    Output r = runTool(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--model-unit", "parsec"}, {"--unit", "furlong", "--model-unit", "GHz"}}) {
    std::vector<std::string> args{"sweep", file, "--from", "1", "--to", "2"};
    args.insert(args.end(), bad.begin(), bad.end());
    Output r = runTool(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace rfsym::tool
