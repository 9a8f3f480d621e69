// The sweep over parameters as well as frequencies: the wide form with a
// column per output and value, the long form of --grid, exact values, a
// curve per value, the refusals that name the parameter and its value, and
// when a progress bar is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/common.h"
#include "tool_runner.h"

namespace rfsym::tool {
namespace {

using testing::listingMismatch;
using testing::occurrences;
using testing::Output;
using testing::readFile;
using testing::runTool;
using testing::TempDir;

// Z0 = 10*W*h*FREQ(): every value says which W, h and frequency made it.
constexpr const char* kModel = "W = 2 ; strip width\nh = 1\nZ0 = 10*W*h*FREQ()\nr = W/h\n";

std::vector<std::string> sweep(const std::string& file, std::vector<std::string> more) {
  std::vector<std::string> args{"sweep", file, "--from", "1", "--to", "2", "--points", "2"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ToolSweepParams, TheWideAndTheLongForms) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"a column per output and value, an output's values side by side",
       {"-p", "W=1:3:3", "--symbols", "Z0,r", "--csv"},
       "FREQ,Z0[W=1],Z0[W=2],Z0[W=3],r[W=1],r[W=2],r[W=3]\n1,10,20,30,1,2,3\n2,20,40,60,1,2,3\n"},
      {"the outer product of two parameters, the first varying slowest",
       {"-p", "W=1:2:2", "--param", "h=1:3:2", "--symbols", "Z0", "--csv"},
       "FREQ,\"Z0[W=1,h=1]\",\"Z0[W=1,h=3]\",\"Z0[W=2,h=1]\",\"Z0[W=2,h=3]\"\n1,10,30,20,60\n2,20,60,40,120\n"},
      {"the long form: a row per combination and frequency",
       {"-p", "W=1:2:2", "-p", "h=1:3:2", "--symbols", "Z0", "--grid", "--csv"},
       "FREQ,W,h,Z0\n1,1,1,10\n2,1,1,20\n1,1,3,30\n2,1,3,60\n1,2,1,20\n2,2,1,40\n1,2,3,60\n2,2,3,120\n"},
      {"the long form leaves out a parameter as an output",
       {"-p", "W=1:2:2", "--grid", "--csv"},
       "FREQ,W,h,Z0,r\n1,1,1,10,1\n2,1,1,20,1\n1,2,1,20,2\n2,2,1,40,2\n"},
      {"the long form as JSON",
       {"-p", "W=1:2:2", "--symbols", "Z0", "--grid", "--format", "json"},
       "[\n  {\"FREQ\": 1, \"W\": 1, \"Z0\": 10},\n  {\"FREQ\": 2, \"W\": 1, \"Z0\": 20},\n"
       "  {\"FREQ\": 1, \"W\": 2, \"Z0\": 20},\n  {\"FREQ\": 2, \"W\": 2, \"Z0\": 40}\n]\n"},
      {"the wide form as JSON",
       {"-p", "W=1:2:2", "--symbols", "Z0", "--format", "json"},
       "[\n  {\"FREQ\": 1, \"Z0[W=1]\": 10, \"Z0[W=2]\": 20},\n  {\"FREQ\": 2, \"Z0[W=1]\": 20, \"Z0[W=2]\": 40}\n]\n"},
      {"one value", {"-p", "W=4:4:1", "--symbols", "Z0", "--csv"}, "FREQ,Z0[W=4]\n1,40\n2,80\n"},
      {"without -p, --grid is the sweep as ever",
       {"--symbols", "Z0", "--grid", "--csv"}, "FREQ,Z0\n1,20\n2,40\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Output r = runTool(sweep(file, c.args));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  Output table = runTool(sweep(file, {"-p", "W=1:2:2", "--symbols", "Z0"}));
  ASSERT_EQ(table.exit, 0) << table.err;
  EXPECT_TRUE(testing::hasLine(table.out, {"FREQ", "Z0[W=1]", "Z0[W=2]"})) << table.out;
  EXPECT_TRUE(testing::hasLine(table.out, {"2", "20", "40"})) << table.out;
  EXPECT_EQ(readFile(file), kModel);
}

// A value 15 digits would round: 0.1+0.2 - 0.30000000000000004 is 0 only
// when the parameter holds the very double of the range's end.
TEST(ToolSweepParams, ValuesGoInExactly) {
  TempDir dir;
  std::string file = dir.write("x.sym", "p = 0\ng = p - (0.1+0.2)\n");
  Output r = runTool(sweep(file, {"-p", "p=0.1:0.30000000000000004:2", "--symbols", "g", "--grid", "--csv",
                                  "--digits", "17"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "FREQ,p,g\n1,0.10000000000000001,-0.20000000000000004\n2,0.10000000000000001,-0.20000000000000004\n"
            "1,0.30000000000000004,0\n2,0.30000000000000004,0\n");
}

TEST(ToolSweepParams, ACurvePerValue) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel), svg = dir.path("c.svg");
  Output r = runTool(sweep(file, {"-p", "W=1:3:3", "--symbols", "Z0", "--plot", svg}));
  ASSERT_EQ(r.exit, 0) << r.err;
  std::string chart = readFile(svg);
  for (const char* curve : {"Z0[W=1]", "Z0[W=2]", "Z0[W=3]"})  // a path a curve
    EXPECT_EQ(occurrences(chart, std::string("<title>") + curve + "</title></path>"), 1) << curve;
  // The long form draws the same curves.
  Output grid = runTool(sweep(file, {"-p", "W=1:3:3", "--symbols", "Z0", "--grid", "--csv", "--plot", svg}));
  ASSERT_EQ(grid.exit, 0) << grid.err;
  EXPECT_EQ(readFile(svg), chart);
  EXPECT_EQ(occurrences(grid.out, "\n"), 7) << grid.out;
}

TEST(ToolSweepParams, RefusalsNameTheParameterAndTheValue) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  struct Case {
    std::vector<std::string> params;
    std::string message;
  };
  const Case cases[] = {
      {{"-p", "Wd=1:3:3"}, "-p 'Wd=1:3:3': no symbol 'Wd' in '" + file + "'; did you mean W?"},
      {{"-p", "r=1:3:3"}, "-p 'r=1:3:3': 'r' is not a number but W/h"},
      {{"-p", "W=1:x:3"}, "-p 'W=1:x:3': 'x' is not a finite number"},
      {{"-p", "W=inf:2:3"}, "-p 'W=inf:2:3': 'inf' is not a finite number"},
      {{"-p", "W=1:3:0"}, "-p 'W=1:3:0': COUNT '0' must be a whole number from 1 to 100000"},
      {{"-p", "W=1:3:2.5"}, "-p 'W=1:3:2.5': COUNT '2.5' must be a whole number"},
      {{"-p", "W=1:3:1"}, "-p 'W=1:3:1': one value cannot run from 1 to 3"},
      {{"-p", "W=1:3"}, "-p 'W=1:3': give the range as FROM:TO:COUNT"},
      {{"-p", "W"}, "-p 'W': give NAME=FROM:TO:COUNT"},
      {{"-p", "=1:2:2"}, "-p '=1:2:2': give NAME=FROM:TO:COUNT"},
      {{"-p", "W=1:2:2", "-p", "W=3:4:2"}, "-p 'W=3:4:2': 'W' is swept already by -p 'W=1:2:2'"},
      {{"-p", "W=1:2:1000", "-p", "h=1:2:1001"}, "-p 'h=1:2:1001': the parameters make more than 1000000"},
      {{"-p", "W=1:2:2", "--symbols", "W", "--grid"}, "no symbol to show besides the parameters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Output r = runTool(sweep(file, c.params));
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// A value the set does not take leaves its combination without values and
// is told with the symbol's line, the value and the frequency.
TEST(ToolSweepParams, AValueTheSetRefusesLeavesItsColumnEmpty) {
  TempDir dir;
  std::string file = dir.write("b.sym", "x = 1\nbad = 1/(x-2)\n");
  Output r = runTool(sweep(file, {"-p", "x=1:3:3", "--symbols", "bad", "--csv"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "FREQ,bad[x=1],bad[x=2],bad[x=3]\n1,-1,,1\n2,-1,,1\n");
  EXPECT_NE(r.err.find(file + ":1:1: error: symbol 'x', line 1: -p 'x=1:3:3': the set does not take x=2 at FREQ 1: "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(occurrences(r.err, "error:"), 1) << r.err;
  Output json = runTool(sweep(file, {"-p", "x=1:3:3", "--symbols", "bad", "--grid", "--format", "json"}));
  EXPECT_EQ(json.exit, 1);
  EXPECT_NE(json.out.find("{\"FREQ\": 1, \"x\": 2, \"bad\": null, \"null-reasons\": {\"bad\": \"not computed\"}}"),
            std::string::npos)
      << json.out;

  // A failure during the sweep says at which combination it first showed.
  std::string later = dir.write("l.sym", "x = 1\nk = LOG(x-FREQ())\n");
  Output during = runTool({"sweep", later, "--from", "1", "--to", "3", "--points", "3", "-p", "x=2:4:2",
                           "--symbols", "k", "--csv"});
  EXPECT_EQ(during.exit, 1);
  EXPECT_EQ(during.out, "FREQ,k[x=2],k[x=4]\n1,0,1.09861228866811\n2,,0.693147180559945\n3,,0\n");
  EXPECT_NE(during.err.find("at FREQ 2 with x=2 and 1 more point, the set does not recalculate"), std::string::npos)
      << during.err;
}

// Kept values are limited as without parameters: the combinations count.
TEST(ToolSweepParams, TheKeptValuesCountEveryCombination) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  Output r = runTool({"sweep", file, "--from", "1", "--to", "2", "--points", "500000", "-p", "W=1:2:3",
                      "--symbols", "Z0"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("--points must be at most 333333 for a table or a chart of 1 symbol at 3 combinations"),
            std::string::npos)
      << r.err;
}

// docs/tool.md shows the parameters on the patch: the listings there are
// what the tool writes.
TEST(ToolSweepParams, TheDocumentedListingsAreTheRealOnes) {
  const std::string source = RFSYM_SOURCE;
  std::string doc = readFile(source + "/docs/tool.md");
  const std::vector<std::string> commands[] = {
      {"sweep", "examples/patch/patch.sym", "--from", "2", "--to", "3", "--points", "3", "--symbols", "theta", "-p",
       "er=4.2:4.6:3", "--unit", "GHz", "--model-unit", "GHz", "--digits", "6"},
      {"sweep", "examples/patch/patch.sym", "--from", "2", "--to", "3", "--points", "2", "--symbols", "theta", "-p",
       "h=1.5:1.7:2", "-p", "er=4.2:4.6:2", "--unit", "GHz", "--model-unit", "GHz", "--digits", "6", "--grid",
       "--format", "json"}};
  for (const auto& args : commands) EXPECT_EQ(listingMismatch(doc, args, 1, source), "");
}

TEST(ToolSweepProgress, DrawnOnATerminalForLongWorkOnly) {
  struct Case {
    bool terminal;
    long long total;
    double elapsed;
    bool shown;
  };
  const Case cases[] = {
      {true, kProgressWork, 0.0, true},   {true, kProgressWork - 1, 0.0, false},
      {true, kProgressWork - 1, 1.0, true}, {true, 10, 0.5, false},
      {false, kProgressWork * 10, 5.0, false}, {true, 0, 5.0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(progressSuits(c.terminal, c.total, c.elapsed), c.shown)
        << c.terminal << " " << c.total << " " << c.elapsed;
}

// Into a file (as here) no bar is drawn, however long the sweep.
TEST(ToolSweepProgress, NoneIntoAFile) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  Output r = runTool({"sweep", file, "--from", "1", "--to", "2", "--points", "60000", "-p", "W=1:2:2",
                      "--symbols", "Z0", "--grid", "--csv"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(occurrences(r.out, "\n"), 120001);
}

}  // namespace
}  // namespace rfsym::tool
