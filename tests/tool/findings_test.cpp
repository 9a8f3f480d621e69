// No wrong number passes in silence: what check finds by running a model,
// the words of a refusal (the symbol, the frequency, the reason), and the
// values a failed recalculation did not compute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_runner.h"

namespace rfsym::tool::testing {
namespace {

// A set that fails only at FREQ 1, where a is 0; w follows z.
constexpr const char* kFailsAtOne = "a=FREQ()-1\nz=1/a\nw=z+1\n";

std::string sum(const std::string& term, int times) {
  std::string text = term;
  for (int i = 1; i < times; ++i) text += "+" + term;
  return text;
}

// One run of the tool on a model written for it; "M" in args stands for
// the model's path.
struct RunCase {
  const char* name;
  std::string model;
  std::vector<std::string> args;
  int exit;
  std::vector<std::string> out;  // one line holds these parts, in order ({} for none)
  std::vector<std::string> err;
  std::string input = {};
};

void expectCase(const RunCase& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  std::string model = dir.write("m.sym", c.model);
  std::vector<std::string> args = c.args;
  for (std::string& a : args)
    if (a == "M") a = model;
  Output r = runTool(args, c.input);
  EXPECT_EQ(r.exit, c.exit) << r.out << r.err;
  if (!c.out.empty()) {
    EXPECT_TRUE(hasLine(r.out, c.out)) << r.out;
  }
  if (!c.err.empty()) {
    EXPECT_TRUE(hasLine(r.err, c.err)) << r.err;
  }
}

// ---- check runs the set --------------------------------------------------------

TEST(ToolFindings, CheckFindsWhatARunWould) {
  const RunCase cases[] = {
      {"division by zero at the frequency checked", "a=0\nz=1/a\nw=z+1\n", {"check", "-f", "1", "M"}, 1,
       {":2:4: error: 'z' does not recalculate at FREQ 1: Syntax error (code 8: division by zero)"}, {}},
      {"no -f: the frequency is 0, and said so", "a=0\nz=1/a\n", {"check", "M"}, 1,
       {":2:4: error: 'z' does not recalculate at FREQ 0 (no -f was given)"}, {}},
      {"a line with a finding of its own still tells its failure", "a=0\nx=FOO(1)+1/a\n",
       {"check", "M"}, 1, {":2:", ": error: 'x' does not recalculate at FREQ 0"}, {}},
      {"a range finds the one frequency that fails", kFailsAtOne,
       {"check", "M", "--from", "0", "--to", "2", "--points", "5"}, 1,
       {":2:4: error: 'z' does not recalculate at FREQ 1: ", "division by zero"}, {}},
      {"a table argument below 0", "x=FREQTAB(-1,1)\n", {"check", "-f", "1", "M"}, 1,
       {":1:3: warning: 'x' at FREQ 1: Read frequency file - No Structure (code 102)"}, {}},
      {"a column below 0", "y=FREQTAB(0,-1)\n", {"check", "-f", "1", "M"}, 1,
       {":1:3: warning: 'y' at FREQ 1: ", "(code 108: FREQTAB: negative column"}, {}},
      {"a huge column", "z=FREQTAB(0,1e308)\n", {"check", "-f", "1", "M"}, 1,
       {":1:3: warning: 'z' at FREQ 1: Read frequency file - No File (code 101"}, {}},
      {"a table past int", "w=FREQTAB(2147483648)\n", {"check", "-f", "1", "M"}, 1,
       {":1:3: warning: 'w' at FREQ 1: Read frequency file - No Structure (code 102)"}, {}},
      {"NaN, told where it arises", "w=SQRT(-1)\nv=w+1\n", {"check", "M"}, 1,
       {":1:1: warning: 'w' is NaN at FREQ 0"}, {}},
      {"infinity", "r=A_RECT(0)\n", {"check", "M"}, 1, {":1:1: warning: 'r' is inf at FREQ 0"}, {}},
      {"the argument of IF its condition does not choose", "a=1\nx=IF(a,2,1/(a-1))\n", {"check", "M"}, 1,
       {":2:11: error: 'x' does not recalculate", "division by zero",
        "in the third argument of IF, which its condition (1) does not choose"},
       {}},
      {"a decimal comma", "x=4,4\n", {"check", "M"}, 1,
       {":1:3: warning: '4,4' reads as 4: a comma is no decimal point"}, {}},
      {"a comma between arguments is no decimal comma", "x=MAX(4,4)\ny=x\n", {"check", "M"}, 0, {}, {}},
      {"^ groups left to right", "y=2^3^2\n", {"check", "M"}, 0,
       {":1:3: info: '2^3^2' is (2^3)^2: ^ groups left to right"}, {}},
      {"a sign applies after the power", "y=-2^2\n", {"check", "M"}, 0,
       {":1:3: info: '-2^2' is -(2^2): the sign applies after the power"}, {}},
      {"a definition cut at the expression limit", "total = " + sum("1000", 260) + "\n",
       {"check", "M"}, 1,
       {":1:", ": error: the library keeps only 1023 of the 1299 characters of the expression"}, {}},
      {"a zero byte inside a line", std::string("a=1\0+2\nb=a\n", 11), {"check", "M"}, 1,
       {":1:4: error: a zero byte ends the definition for the library: it reads as 'a=1'"}, {}},
  };
  for (const RunCase& c : cases) expectCase(c);
}

// Without -f the set runs at each row of the tables it reads.
TEST(ToolFindings, CheckRunsAtEachRowOfTheTables) {
  TempDir dir;
  dir.write("m.fr0", "1 10\n2 20\n3 30\n");
  std::string model = dir.write("m.sym", "e=FREQTAB(0,1)\nz=1/(FREQ()-2)+e\n");
  Output r = runTool({"check", model});
  EXPECT_EQ(r.exit, 1) << r.out;
  EXPECT_TRUE(hasLine(r.out, {":2:", "error: 'z' does not recalculate at FREQ 2:", "division by zero"}))
      << r.out;
  // Told once, not once a row.
  EXPECT_EQ(occurrences(r.out, "does not recalculate"), 1) << r.out;
}

// Calls of a built-in with a count of arguments it is not meant to have,
// which the language evaluates all the same.
TEST(ToolFindings, CheckTellsWrongArgumentCounts) {
  const RunCase cases[] = {
      {"ATAN2 with one argument is 0", "x=ATAN2(1)\n", {"check", "M"}, 1,
       {":1:3: warning: 'ATAN2(1)' has 1 argument, and ATAN2 takes 2: it is 0"}, {}},
      {"IF with two", "x=IF(FREQ()-1,2)\n", {"check", "M"}, 1,
       {":1:3: warning: 'IF(FREQ()-1,2)' has 2 arguments, and IF takes 3"}, {}},
      {"an eighteenth argument of MAX", "x=MAX(" + sum("1,", 17) + "2)\n", {"check", "M"}, 1,
       {":1:3: warning: 'MAX(...)' has 18 arguments, and MAX takes 1 to 17: a call keeps 17 at most"},
       {}},
      {"a decimal comma inside a call", "x=SQRT(4,4)\n", {"check", "M"}, 1,
       {":1:3: warning: 'SQRT(4,4)' has 2 arguments, and SQRT takes 1",
        "'4,4' looks like a decimal comma: it reads as 4"}, {}},
      {"a nested call is counted on its own", "y=1\nx=MIN(ATAN2(y),2)\n", {"check", "M"}, 1,
       {":2:7: warning: 'ATAN2(y)' has 1 argument"}, {}},
  };
  for (const RunCase& c : cases) expectCase(c);
  // Counts that fit tell nothing.
  TempDir dir;
  std::string model = dir.write("m.sym", "x=ATAN2(1,2)+IF(1,2,3)+MAX(1,2,3)+FREQ()\n");
  Output r = runTool({"check", model});
  EXPECT_EQ(r.exit, 0) << r.out;
  EXPECT_EQ(occurrences(r.out, "argument"), 0) << r.out;
}

// A frequency past a table's first or last row is held at that row in silence.
TEST(ToolFindings, CheckTellsAFrequencyOutsideATable) {
  TempDir dir;
  dir.write("m.fr0", "1 10\n2 20\n3 30\n");
  std::string model = dir.write("m.sym", "e=FREQTAB(0,1)\nw=e*2\n");
  struct {
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> line;
  } cases[] = {
      {{"-f", "5"}, 1, {":1:3: warning: FREQTAB(0,1) reads '", "m.fr0' outside its rows (1 to 3) at FREQ 5:",
                        "holds the values of its end rows"}},
      {{"--from", "0", "--to", "4", "--points", "5"}, 1,
       {"outside its rows (1 to 3) at FREQ 0 and 1 more frequency of the 5 checked:"}},
      {{"-f", "3"}, 0, {}},
      {{}, 0, {}},  // at the table's own rows
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"check", model};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Output r = runTool(args);
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.exit, c.exit);
    if (c.line.empty()) {
      EXPECT_EQ(occurrences(r.out, "outside its rows"), 0);
    } else {
      EXPECT_TRUE(hasLine(r.out, c.line));
    }
  }
}

// check reads a file as the other commands do: a line that fails only where
// the file is read is kept, and told once, not as a line that is lost.
TEST(ToolFindings, CheckTellsWhatTheReadKept) {
  TempDir dir;
  // A cavity's wave impedance fails at FREQ 0 only; its table's rows are fine.
  dir.write("cav.fr0", "8 1\n12 1\n");
  std::string cavity =
      dir.write("cav.sym", "a=22.86e-3\nfc=C0()/(2*a)/1e9\nZte=377/SQRT(1-(fc/FREQ())^2)*FREQTAB(0,1)\nZ2=Zte*2\n");
  std::string model = dir.write("m.sym", "fc=6.557\nang=ASIN(fc/FREQ())\ndeg=ang*180/PI(1)\n");
  const struct {
    std::string file;
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> line;
    std::string name;  // of the line that fails
  } cases[] = {
      {cavity, {}, 0,
       {":3:", ": info: 'Zte' has no value at FREQ 0 (no -f was given), where the file is read:",
        "division by zero", "the line is kept"}, "Zte"},
      {cavity, {"-f", "0"}, 1, {":3:", "error: 'Zte' does not recalculate at FREQ 0:"}, "Zte"},
      {model, {"-f", "5"}, 1, {":2:", "error: 'ang' does not recalculate at FREQ 5: Argument out of range"},
       "ang"},
      {model, {"-f", "7"}, 0, {}, "ang"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"check", c.file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Output r = runTool(args);
    SCOPED_TRACE(r.out);
    EXPECT_EQ(r.exit, c.exit);
    if (!c.line.empty()) {
      EXPECT_TRUE(hasLine(r.out, c.line));
    }
    // Never lost, and each line told at most once.
    EXPECT_EQ(occurrences(r.out, "does not become a symbol"), 0);
    EXPECT_EQ(occurrences(r.out, "did not become a symbol"), 0);
    EXPECT_LE(occurrences(r.out, "'" + c.name + "' "), 1);
  }
  // A warning the read meets is told once, by the table finding.
  std::string missing = dir.write("t.sym", "x=FREQTAB(7,1)\n");
  Output r = runTool({"check", missing});
  EXPECT_EQ(occurrences(r.out, "t.fr7"), 1) << r.out;
}

// ---- eval -----------------------------------------------------------------------

TEST(ToolFindings, EvalRefusesATextItWouldCut) {
  const RunCase cases[] = {
      {"5999 characters", "", {"eval", sum("1", 3000)}, 1,
       {}, {"the library reads only the first 4095 characters", "this one has 5999"}},
      {"cut once the parameters are bound", "", {"eval", "-p", "x=1", sum("x", 1500)}, 1,
       {}, {"this one has 5999 once its parameters are bound"}},
      {"4095 characters are read whole", "", {"eval", sum("1", 2048)}, 0, {"2048"}, {}},
      {"bound to 4095 characters exactly", "", {"eval", "-p", "x=1", sum("x", 1024)}, 0, {"1024"}, {}},
      {"one parameter past it", "", {"eval", "-p", "x=1", sum("x", 1025)}, 1,
       {}, {"this one has 4099 once its parameters are bound"}},
  };
  for (const RunCase& c : cases) expectCase(c);
}

// ---- refusals name the symbol and the frequency ---------------------------------

TEST(ToolFindings, RefusalsNameTheSymbolTheFrequencyAndTheReason) {
  const char* ordered = "a=1\nb=a+1\nc=b+1\nd=5\n";
  const RunCase cases[] = {
      {"eval of a value not computed", kFailsAtOne, {"eval", "-s", "M", "-f", "1", "w*2"}, 1, {},
       {"'w*2' uses 'w', which is not computed: 'z' (line 2) does not recalculate at FREQ 1:",
        "division by zero"}},
      {"eval of a value computed warns of the rest", kFailsAtOne, {"eval", "-s", "M", "-f", "1", "a+1"}, 0,
       {"1"}, {"warning: 'z' (line 2) does not recalculate at FREQ 1"}},
      {"--strict fails on it", kFailsAtOne, {"eval", "-s", "M", "-f", "1", "--strict", "a+1"}, 1, {},
       {"m.sym:2:1: error: 'z' has no value where the file was read at FREQ 1", "division by zero"}},
      {"eval suggests a close name", kFailsAtOne, {"eval", "-s", "M", "ww+1"}, 1, {},
       {"Symbol 'ww' is not defined (code 7); did you mean w?"}},
      {"set while another symbol fails", kFailsAtOne, {"set", "-f", "1", "M", "q=w+1"}, 1, {},
       {"cannot set 'q=w+1':", "'z' (line 2) does not recalculate at FREQ 1:", "division by zero"}},
      {"set that makes another fail", "a=2\nb=1/(a-1)\nc=b+1\n", {"set", "M", "a=1"}, 1, {},
       {"cannot set 'a=1': 'b' (line 2) does not recalculate at FREQ 0 (no -f was given):",
        "division by zero"}},
      {"rm while another symbol fails", kFailsAtOne, {"rm", "-f", "1", "M", "w"}, 1, {},
       {"cannot remove 'w':", "'z' (line 2) does not recalculate at FREQ 1"}},
      {"set of a use below", ordered, {"set", "M", "a=d"}, 1, {},
       {"cannot set 'a=d': 'd' is defined below 'a', on line 4: a symbol can only use the symbols above it"}},
      {"set that closes a circle", ordered, {"set", "M", "a=c"}, 1, {},
       {"cannot set 'a=c': circular definition: a -> c -> b -> a"}},
      {"repl of a value not computed", kFailsAtOne, {"repl", "-f", "1", "M"}, 0, {},
       {"error: 'w' is not computed: 'z' (line 2) does not recalculate at FREQ 1"}, "w+1\n"},
      {"repl freq that fails", kFailsAtOne, {"repl", "M"}, 0, {},
       {"error: 'z' (line 2) does not recalculate at FREQ 1:", "division by zero"}, "freq 1\n"},
      {"sweep names a close symbol", kFailsAtOne, {"sweep", "M", "--from", "0", "--to", "1", "--symbols", "zz"},
       1, {}, {"no symbol 'zz' in", "; did you mean z?"}},
      {"an unknown command", "", {"shwo", "M"}, 2, {}, {"unknown command 'shwo'; did you mean show?"}},
  };
  for (const RunCase& c : cases) expectCase(c);
}

TEST(ToolFindings, ListsOfNamesAndParametersReadEachItem) {
  const RunCase cases[] = {
      {"-p a=1,b=2 binds both", "", {"eval", "-p", "a=1,b=20", "a+b"}, 0, {"21"}, {}},
      {"a comma inside a call stays in the value", "", {"eval", "-p", "a=MAX(1,2)", "a"}, 0, {"2"}, {}},
      {"--symbols with blanks", kFailsAtOne,
       {"sweep", "M", "--from", "2", "--to", "2", "--points", "1", "--symbols", "a, w"}, 0,
       {"FREQ", "a", "w"}, {}},
  };
  for (const RunCase& c : cases) expectCase(c);
  // "1 more point", never "1 more points".
  TempDir dir;
  std::string model = dir.write("m.sym", "a=FREQ()-1\nz=1/MIN(a,0)\n");
  Output r = runTool({"sweep", model, "--from", "0", "--to", "2", "--points", "3"});
  EXPECT_TRUE(hasLine(r.err, {"at FREQ 1 and 1 more point,"})) << r.err;
}

// ---- values a failed recalculation did not compute -------------------------------

TEST(ToolFindings, AFailedRecalculationShowsNoValues) {
  TempDir dir;
  std::string model = dir.write("m.sym", kFailsAtOne);
  Output show = runTool({"show", "-f", "1", model});
  Output list = runTool({"repl", "-f", "1", model}, "list\n");
  for (const Output* r : {&show, &list}) {
    EXPECT_TRUE(hasLine(r->out, {"0", "a", "0", "FREQ()-1"})) << r->out;
    // The library holds 0 for z and w's value from the read: neither is one.
    EXPECT_TRUE(hasLine(r->out, {"1", "z", "-", "1/a"})) << r->out;
    EXPECT_TRUE(hasLine(r->out, {"2", "w", "-", "z+1"})) << r->out;
    EXPECT_TRUE(hasLine(r->out, {"not computed, since 'z' (line 2) does not recalculate at FREQ 1",
                                 "division by zero"}))
        << r->out;
  }
  // At a frequency where it recalculates every value is there.
  Output fine = runTool({"show", "-f", "2", model});
  EXPECT_TRUE(hasLine(fine.out, {"2", "w", "2", "z+1"})) << fine.out;
  EXPECT_FALSE(hasLine(fine.out, {"not computed"})) << fine.out;
}

// ---- values that are no number -------------------------------------------------

// NaN and infinity computed without an error are told, naming the symbol or
// the expression and the frequency, and fail with --strict; a symbol that
// only follows from one told is not told again.
TEST(ToolFindings, AValueThatIsNoNumberIsTold) {
  const char* model = "w=SQRT(-1)\nv=w+1\nr=A_RECT(FREQ()-1)\nk=2\n";
  const RunCase cases[] = {
      {"eval", "", {"eval", "SQRT(-1)"}, 0, {"nan"},
       {"warning: 'SQRT(-1)' at FREQ 0 (no -f was given): the value is not a number (NaN)"}},
      {"eval --strict", "", {"eval", "--strict", "-f", "2", "SQRT(FREQ()-3)"}, 1, {},
       {"error:", "'SQRT(FREQ()-3)' at FREQ 2: the value is not a number (NaN)"}},
      {"eval of a symbol's NaN", model, {"eval", "-s", "M", "v*2"}, 0, {"nan"},
       {"'v*2' at FREQ 0", "not a number (NaN)"}},
      {"show", model, {"show", "-f", "1", "M"}, 0, {"0", "w", "nan", "SQRT(-1)"},
       {"warning: symbol 'w', line 1: the value is not a number (NaN) at FREQ 1"}},
      {"show names the infinity", model, {"show", "-f", "1", "M"}, 0, {},
       {"warning: symbol 'r', line 3: the value is infinite (inf) at FREQ 1"}},
      {"show --strict", model, {"show", "--strict", "-f", "1", "M"}, 1, {},
       {"error: symbol 'w', line 1: the value is not a number (NaN)"}},
      {"sweep: once a symbol, with the first frequency and the count", model,
       {"sweep", "M", "--from", "0", "--to", "2", "--points", "3"}, 0, {},
       {"warning: symbol 'r', line 3: the value is infinite (inf) at FREQ 1, and the library gave no error"}},
      {"sweep of a symbol that follows, chosen alone", model,
       {"sweep", "M", "--from", "0", "--to", "2", "--points", "3", "--symbols", "v", "--strict"}, 1, {},
       {"error: symbol 'v', line 2: the value is not a number (NaN) at FREQ 0 and 2 more points"}},
  };
  for (const RunCase& c : cases) expectCase(c);
  TempDir dir;
  std::string m = dir.write("m.sym", model);
  Output all = runTool({"sweep", m, "--from", "0", "--to", "2", "--points", "3"});
  EXPECT_EQ(occurrences(all.err, "symbol 'w'"), 1) << all.err;
  EXPECT_EQ(occurrences(all.err, "symbol 'v'"), 0) << all.err;  // it follows from w
  Output fine = runTool({"sweep", m, "--from", "0", "--to", "2", "--points", "3", "--symbols", "k", "--strict"});
  EXPECT_EQ(fine.exit, 0) << fine.err;
  EXPECT_EQ(fine.err, "");
}

// A kept line that fails where it is shown has no value, and says why:
// never 0, never NaN.
TEST(ToolFindings, AKeptLineShowsNoValueWhereItFails) {
  TempDir dir;
  std::string model = dir.write("m.sym", "fc=6.557\nang=ASIN(fc/FREQ())\ndeg=ang*180/PI(1)\n");
  Output r = runTool({"show", model, "-f", "5"});
  EXPECT_TRUE(hasLine(r.out, {"1", "ang", "-", "ASIN(fc/FREQ())"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"2", "deg", "-", "ang*180/PI(1)"})) << r.out;
  EXPECT_TRUE(hasLine(r.out, {"not computed, since 'ang' (line 2) does not recalculate at FREQ 5:",
                              "Argument out of range"}))
      << r.out;
  EXPECT_EQ(occurrences(r.out, "nan"), 0) << r.out;
}

}  // namespace
}  // namespace rfsym::tool::testing
