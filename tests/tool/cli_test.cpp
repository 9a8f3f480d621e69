// The tool run as a process: evaluation, the waveguide answer, and what the
// command line itself accepts and refuses.
#include <gtest/gtest.h>

#include <sstream>

#include "tool_runner.h"

namespace rfsym::tool::testing {
namespace {

// One run of the tool and what it must give.  With no expected out, out
// must hold each of outHas; with no errHas, stderr must be empty.
struct Case {
  std::vector<std::string> args;
  int exit;
  const char* out;  // the whole of stdout, or null
  std::vector<std::string> outHas;
  std::vector<std::string> errHas;
};

// One "rfsym:" line, alone or followed by "  TEXT" and a line of blanks
// ending in "^".
bool isOneError(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  if (lines.size() == 1) return lines[0].rfind("rfsym: ", 0) == 0;
  if (lines.size() != 3 || lines[0].rfind("rfsym: ", 0) != 0) return false;
  const std::string& caret = lines[2];
  return lines[1].rfind("  ", 0) == 0 && !caret.empty() && caret.back() == '^' &&
         caret.find_first_not_of(" \t") == caret.size() - 1;
}

void check(const Case& c) {
  std::string line;
  for (const std::string& a : c.args) line += "'" + a + "' ";
  SCOPED_TRACE(line);
  Output r = runTool(c.args);
  EXPECT_EQ(r.exit, c.exit) << r.err;
  if (c.out) {
    EXPECT_EQ(r.out, c.out);
  }
  for (const std::string& part : c.outHas) EXPECT_NE(r.out.find(part), std::string::npos) << part;
  if (c.errHas.empty()) {
    EXPECT_EQ(r.err, "");
  }
  for (const std::string& part : c.errHas) EXPECT_NE(r.err.find(part), std::string::npos) << part;
  if (c.exit != 0 && !c.errHas.empty()) {
    // An error is one line, with the text and a caret under the failing
    // place when the library knows it; nothing reaches stdout.
    EXPECT_TRUE(isOneError(r.err)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(ToolEval, PrintsTheValueOrTheReason) {
  const Case cases[] = {
      {{"eval", "A_RECT(10)"}, 0, "22.86\n", {}, {}},
      {{"eval", "1+2*3"}, 0, "7\n", {}, {}},
      {{"eval", "1/3"}, 0, "0.333333333333333\n", {}, {}},
      {{"eval", "2^0.5"}, 0, "1.4142135623731\n", {}, {}},
      {{"eval", "(0-1)*0"}, 0, "0\n", {}, {}},  // negative zero reads 0
      {{"eval", "2*-3"}, 1, "", {}, {"status 1", "Syntax error", "code 4", "\n  2*-3\n    ^\n"}},
      {{"eval", "1 + SQTR(2)"}, 0, "1\n", {},
       {"warning: Syntax error (code 20: unknown function SQTR, taken as 0)\n  1 + SQTR(2)\n      ^\n"}},
      {{"eval", "--strict", "1 + SQTR(2)"}, 1, "", {}, {"error: '1 + SQTR(2)' (--strict)", "code 20"}},
      {{"eval", "--strict", "1+2"}, 0, "3\n", {}, {}},
      {{"eval", "x\xce\xb5 * 2"}, 1, "", {}, {"Symbol 'x' is not defined", "\n  x\xce\xb5 * 2\n  ^\n"}},
      {{"eval", "4 / (2 - 2)"}, 1, "", {}, {"code 8: division by zero", "\n  4 / (2 - 2)\n    ^\n"}},
      {{"eval", "b+1"}, 1, "", {}, {"status 1", "Symbol 'b' is not defined"}},
      {{"eval", "LOG(0)"}, 1, "", {}, {"Argument out of range", "code 23"}},
      {{"eval", "(1+2"}, 1, "", {}, {"Syntax error", "code 9"}},
      {{"eval", " "}, 1, "", {}, {"status 99"}},
      {{"eval", "--", "-3+1"}, 0, "-2\n", {}, {}},
  };
  for (const Case& c : cases) check(c);
}

// The rf library only with --functions rf; without it a call of one of its
// functions is an unknown function, and the warning says where it is.
TEST(ToolEval, FunctionsRfSwitchesTheLibraryOn) {
  const Case cases[] = {
      {{"eval", "--functions", "rf", "SQR(3)+1"}, 0, "10\n", {}, {}},
      {{"eval", "SQR(3)+1"}, 0, "1\n", {},
       {"code 20: unknown function SQR, taken as 0; SQR is in the rf function library "
        "(--functions rf)"}},
      {{"eval", "--functions", "RF", "DB20(0-1)"}, 1, "", {},
       {"Function 'DB20' failed (code 36: v must be > 0)", "\n  DB20(0-1)\n  ^\n"}},
      {{"eval", "--functions", "rf", "DB20(1,2)"}, 1, "", {},
       {"code 36: takes 1 argument, 2 given"}},
      {{"eval", "--functions", "none", "1"}, 2, "", {},
       {"--functions: there is no function library 'none'"}},
  };
  for (const Case& c : cases) check(c);
}

// --program shows what the library compiles, and evaluates nothing: a name
// no set defines is no error there.
TEST(ToolEval, ProgramPrintsTheCompiledTextAndEvaluatesNothing) {
  const Case cases[] = {
      {{"eval", "--program", "b * 2"}, 0,
       "text b*2\n  r0 = 2\n  r1 = name b\n0   Mul     r2 = r1 * r0\nresult r2\n", {}, {}},
      {{"eval", "--program", "--format", "json", "x"}, 0, nullptr,
       {"{\"expression\": \"x\", \"program\": \"text x\\u000a  r0 = name x"}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ToolCheck, NamesTheLibraryOfAnUnknownFunctionAndTakesItWhenOn) {
  TempDir dir;
  std::string model = dir.write("m.sym", "w=2\nz=SQR(w)+SQTR(w)\ny=z+DB20(1,2)\n");
  Output off = runTool({"check", model});
  EXPECT_TRUE(hasLine(off.out, {":2:3: warning: unknown function 'SQR', taken as 0; SQR is in the "
                                "rf function library (--functions rf)"}))
      << off.out;
  EXPECT_TRUE(hasLine(off.out, {":2:10: warning: unknown function 'SQTR', taken as 0; did you mean "
                                "SQRT?"}))
      << off.out;
  Output on = runTool({"check", "--functions", "rf", model});
  EXPECT_EQ(on.out.find("'SQR'"), std::string::npos) << on.out;
  EXPECT_TRUE(hasLine(on.out, {":3:5: error: the line does not become a symbol: Function 'DB20' "
                               "failed (code 36: takes 1 argument, 2 given)"}))
      << on.out;
  Output sweep = runTool({"sweep", "--functions", "rf", model, "--from", "1", "--to", "2",
                          "--points", "2", "--symbols", "z"});
  EXPECT_EQ(sweep.exit, 0) << sweep.err;
  EXPECT_TRUE(hasLine(sweep.out, {"1", "4"})) << sweep.out;
}

TEST(ToolEval, WarningsGoToStderrAfterTheValue) {
  Output r = runTool({"eval", "1+FOO(2)"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "1\n");
  EXPECT_TRUE(hasLine(r.err, {"warning", "Syntax error", "code 20"})) << r.err;
}

TEST(ToolEval, BindsParametersAndTheFrequency) {
  const Case cases[] = {
      {{"eval", "a^2", "-p", "a=-3"}, 0, "9\n", {}, {}},
      {{"eval", "a*b", "-p", "a=2", "-p", "b=0.25"}, 0, "0.5\n", {}, {}},
      {{"eval", "x*2", "-p", "x=2+3"}, 0, "10\n", {}, {}},  // a value may be an expression
      {{"eval", "a", "-p", "a=1", "-p", "a=2"}, 2, "", {}, {"parameter 'a' is given twice"}},  // one of them would be lost
      {{"eval", "FREQ()*2", "-f", "2.5"}, 0, "5\n", {}, {}},
      {{"eval", "FREQ()"}, 0, "0\n", {}, {}},
      {{"eval", "1", "-p", "novalue"}, 2, "", {}, {"NAME=VALUE"}},
      {{"eval", "1", "-p", "x=zz*2"}, 1, "", {}, {"Symbol 'zz' is not defined"}},
      {{"eval", "1", "-f", "2,5"}, 2, "", {}, {"'2,5' is not a number"}},
      {{"eval", "1", "-s", "/nonexistent/x.sym"}, 1, "", {}, {"cannot read '/nonexistent/x.sym'"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ToolEval, UsesTheSymbolsOfAFileAndItsFrequencyTables) {
  std::string patch = std::string(RFSYM_EXAMPLES) + "/patch/patch.sym";
  const Case cases[] = {
      {{"eval", "h*2", "-s", patch}, 0, "3.2\n", {}, {}},
      {{"eval", "erf", "-s", patch, "-f", "2"}, 0, "4.46\n", {}, {}},  // row 2 GHz of patch.fr0
      {{"eval", "erf", "-s", patch, "-f", "2.25"}, 0, "4.445\n", {}, {}},
      {{"eval", "h", "-s", patch, "-p", "h=2"}, 0, "2\n", {}, {}},  // a parameter hides a symbol
  };
  for (const Case& c : cases) check(c);
}

TEST(ToolWaveguide, NamesTheStandardSizeAndItsBand) {
  const Case cases[] = {
      {{"waveguide", "10"},
       0,
       nullptr,
       {"a = 22.86, b = 10.16", "band 8.2 to 12.5 GHz", "r = 11.912", "band 8.49 to 11.6 GHz"},
       {}},
      {{"waveguide", "3"}, 0, nullptr, {"a = 86.36, b = 43.18", "r = 41.81", "band 2.42 to 3.31"}, {}},
      {{"waveguide", "330"}, 0, nullptr, {"a = 0.864, b = 0.432", "band 217 to 330 GHz"}, {}},
      {{"waveguide", "0"}, 2, "", {}, {"above 0"}},
      {{"waveguide", "-1"}, 2, "", {}, {"above 0"}},
      {{"waveguide", "ten"}, 2, "", {}, {"not a number"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ToolWaveguide, OutsideTheTablesSaysByFormula) {
  Output above = runTool({"waveguide", "330"});
  EXPECT_TRUE(hasLine(above.out, {"circular", "r = 0.306110709208439", "by formula"})) << above.out;
  Output below = runTool({"waveguide", "0.3"});
  EXPECT_EQ(occurrences(below.out, "by formula"), 2) << below.out;
  EXPECT_TRUE(hasLine(below.out, {"a = 624.567620833333, b = 312.283810416667"})) << below.out;
}

TEST(ToolCommandLine, HelpVersionAndUsageErrors) {
  const Case cases[] = {
      {{"--version"}, 0, "rfsym 1.0.0\n", {}, {}},
      {{"--help"}, 0, nullptr, {"eval", "show", "sweep", "deps", "set", "rm", "repl", "waveguide"}, {}},
      {{"eval", "--help"}, 0, nullptr, {"--param", "--freq", "--file"}, {}},
      {{"sweep", "--help"}, 0, nullptr, {"--from", "--to", "--points", "--log", "--plot"}, {}},
      {{}, 2, "", {}, {"subcommand is required"}},
      {{"frobnicate"}, 2, "", {}, {"unknown command 'frobnicate'"}},
      {{"eval"}, 2, "", {}, {"EXPR is required"}},
      {{"eval", "1", "--bogus"}, 2, "", {}, {"--bogus"}},
      {{"sweep", "x.sym", "--to", "2"}, 2, "", {}, {"--from is required"}},
      {{"sweep", "x.sym", "--from", "1", "--to", "2", "--points", "many"}, 2, "", {}, {"whole number"}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace rfsym::tool::testing
