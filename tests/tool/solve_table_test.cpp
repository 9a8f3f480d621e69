// rfsym solve and rfsym table import, run as a process: the width of a
// microstrip found and written into its file with every other line kept,
// goals out of reach and symbols that fail named, and CSV columns turned
// into a table that FREQTAB reads back as the very numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace rfsym::tool::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The Hammerstad-Jensen impedance the file below holds, for w/h >= 1.
double microstripZ0(double w, double h, double er) {
  double u = w / h;
  double eeff = (er + 1) / 2 + (er - 1) / 2 / std::sqrt(1 + 12 / u);
  return 120 * kPi / (std::sqrt(eeff) * (u + 1.393 + 0.667 * std::log(u + 1.444)));
}

const std::string kMicrostrip =
    ">  -1  -1  -1  -1  -1\r\n"
    "; microstrip on FR-4\r\n"
    "h = 1.0\r\n"
    "er = 4.4   ; FR-4\r\n"
    "W = 3   ; strip width, mm\r\n"
    "u = W/h\r\n"
    "eeff = (er+1)/2+(er-1)/2/SQRT(1+12/u)\r\n"
    "Z0 = 120*PI(1)/(SQRT(eeff)*(u+1.393+0.667*LOG(u+1.444)))\r\n"
    "bad = LOG((W-4)*(W-6))\r\n"
    "T = bad+W\r\n";

// The number after "key": in a JSON text.
double jsonField(const std::string& json, const std::string& key) {
  std::size_t at = json.find("\"" + key + "\": ");
  EXPECT_NE(at, std::string::npos) << key << " in " << json;
  return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

// The lines of text, line ends included.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

TEST(ToolSolve, FindsTheWidthAndWritesItIntoItsLineAlone) {
  TempDir dir;
  std::string file = dir.write("m.sym", kMicrostrip);
  Output r = runTool({"solve", "-s", file, "Z0=50", "--vary", "W=1:10", "--format", "json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  double w = jsonField(r.out, "value");
  EXPECT_NEAR(microstripZ0(w, 1, 4.4), 50, 1e-9);
  EXPECT_NEAR(jsonField(r.out, "reached"), 50, 1e-9);
  EXPECT_EQ(readFile(file), kMicrostrip);  // without --write nothing changes

  r = runTool({"solve", "-s", file, "Z0=50", "--vary", "W=1:10", "--write", "--format", "csv"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_TRUE(hasLine(r.out, {"varied,value,target,goal,reached,iterations,frequency"})) << r.out;
  std::vector<std::string> before = linesOf(kMicrostrip), after = linesOf(readFile(file));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i == 4) continue;
    EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
  }
  const std::string& line = after[4];
  ASSERT_EQ(line.rfind("W = ", 0), 0u) << line;
  EXPECT_NE(line.find("; strip width, mm\r\n"), std::string::npos) << line;
  EXPECT_EQ(std::strtod(line.c_str() + 4, nullptr), w) << line;  // the very double found

  // The file now reads with Z0 at the goal.
  r = runTool({"eval", "-s", file, "Z0", "--format", "json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NEAR(jsonField(r.out, "value"), 50, 1e-9);
}

TEST(ToolSolve, AGoalOutOfReachAndASymbolThatFailsAreNamed) {
  TempDir dir;
  std::string file = dir.write("m.sym", kMicrostrip);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> says;
  } cases[] = {
      {{"Z0=500", "--vary", "W=1:10"}, 1, {"Z0 does not reach 500 for W from 1 to 10"}},
      {{"T=8", "--vary", "W=1:10"}, 1, {"at W=", "'bad' (line 9)", "Argument out of range"}},
      {{"Z0=50", "--vary", "u=1:10"}, 1, {"cannot vary 'u'", "'W/h' is not a single number"}},
      {{"Z0=50", "--vary", "Wx=1:10"}, 1, {"no symbol 'Wx'"}},
      {{"Z0=50", "--vary", "W=10:1"}, 2, {"the lower bound must be below the upper one"}},
      {{"Z0=50", "--vary", "W=1"}, 2, {"LOWER:UPPER"}},
      {{"Z0=fifty", "--vary", "W=1:10"}, 2, {"the goal of Z0 'fifty' is not a number"}},
      {{"Z0=50", "--vary", "W=1:10", "--tol", "-1"}, 2, {"--tol must be 0 or more"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"solve", "-s", file, "--write"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    Output r = runTool(args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_TRUE(hasLine(r.err, c.says)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(file), kMicrostrip);
  }
}

// The columns of a CSV file with a heading, CR LF line ends and a quoted
// field, frequencies in Hz written in GHz; FREQTAB at each row's frequency
// gives the row's own number, and halfway between two rows the mean.
TEST(ToolTableImport, CsvColumnsReadBackThroughFreqtab) {
  TempDir dir;
  std::string csv = dir.write("s21.csv",
                              "freq_Hz,S11_dB,S21_dB,phase\r\n"
                              "1e9,-20.5,-0.30000000000000004,10\r\n"
                              "1.5e9,-18,\"-0.7\",20.25\r\n"
                              "\r\n"
                              "2.45e9,-15.125,-1.1,-30\r\n");
  dir.write("model.sym", "x = 1\n");
  std::string table = dir.path("model.fr3");
  Output r = runTool({"table", "import", csv, "--freq-col", "1", "--cols", "3,4", "--scale", "GHz", "-o", table,
                      "--format", "json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(jsonField(r.out, "rows"), 3);
  EXPECT_EQ(jsonField(r.out, "columns"), 2);
  EXPECT_TRUE(hasLine(r.out, {"\"headings\": [\"freq_Hz\", \"S21_dB\", \"phase\"]"})) << r.out;
  // The difference from the CSV's own text is 0 exactly: no digit is lost,
  // though the tool shows 15 of them.
  struct Row {
    const char* frequency;
    const char* s21;
    const char* phase;
  } rows[] = {{"1", "-0.30000000000000004", "10"}, {"1.5", "-0.7", "20.25"}, {"2.45", "-1.1", "-30"},
              {"1.25", "-0.5", "15.125"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.frequency);
    for (auto [column, expected] : {std::pair{"1", row.s21}, std::pair{"2", row.phase}}) {
      std::string difference = std::string("FREQTAB(3,") + column + ")-(" + expected + ")";
      Output e = runTool({"eval", "-s", dir.path("model.sym"), "-f", row.frequency, difference,
                          "--format", "json"});
      ASSERT_EQ(e.exit, 0) << e.err;
      if (std::string(row.frequency) == "1.25")  // interpolated
        EXPECT_NEAR(jsonField(e.out, "value"), 0, 1e-15) << difference;
      else
        EXPECT_EQ(jsonField(e.out, "value"), 0) << difference << " " << e.out;
    }
  }
}

TEST(ToolTableImport, RefusesWhatTheTableReaderWouldMisread) {
  TempDir dir;
  std::string table = dir.write("old.fr1", "1 2\n");
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> options;
    int exit;
    std::vector<std::string> says;
  } cases[] = {
      {"a repeated frequency", "f,a\n1,2\n3,4\n3,5\n", {}, 1, {"in.csv:4:1: error: the frequency 3 repeats line 3"}},
      {"falling frequencies", "f,a\n1,2\n3,4\n2,5\n", {}, 1, {"in.csv:4:1:", "below 3 of line 3"}},
      {"a negative frequency", "-1,2\n", {}, 1, {"in.csv:1:1:", "negative"}},
      {"a word among the numbers", "f,a\n1,2\n2,n/a\n", {}, 1, {"in.csv:3:1:", "column 2 'n/a' is not a finite number"}},
      {"a second heading", "f,a\n1,2\nf,a\n", {}, 1, {"in.csv:3:1:", "column 1 'f'"}},
      {"an infinity", "f,a\n1,inf\n", {}, 1, {"in.csv:2:1:", "'inf' is not a finite number"}},
      {"a decimal comma", "f;a\n1;2,5\n", {}, 1, {"in.csv:1:1:", "no column 2"}},
      {"a short line", "f,a,b\n1,2,3\n2,3\n", {"--cols", "3"}, 1, {"in.csv:3:1:", "no column 3"}},
      {"an open quote", "f,a\n1,\"2\n", {}, 1, {"in.csv:2:1:", "quote"}},
      {"only a heading", "f,a\n", {}, 1, {"holds no row of numbers"}},
      {"the frequency as a value", "1,2\n", {"--cols", "1"}, 2, {"--cols names the frequency column 1"}},
      {"no table name", "1,2\n", {"-o", dir.path("old.txt")}, 2, {"must be named NAME.frN"}},
      {"a bad scale", "1,2\n", {"--scale", "furlongs"}, 2, {"--scale 'furlongs'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string csv = dir.write("in.csv", c.csv);
    std::vector<std::string> args{"table", "import", csv};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto given = [&](const char* option) {
      for (const std::string& o : c.options)
        if (o == option) return true;
      return false;
    };
    if (!given("--cols")) args.insert(args.end(), {"--cols", "2"});
    if (!given("-o")) args.insert(args.end(), {"-o", table});
    Output r = runTool(args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    EXPECT_TRUE(hasLine(r.err, c.says)) << r.err;
    EXPECT_EQ(readFile(table), "1 2\n");
  }
}

}  // namespace
}  // namespace rfsym::tool::testing
