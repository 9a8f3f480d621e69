// rfsym yield run as the tool: yields whose true value is a normal or
// uniform probability fall inside the interval, the same seed gives the same
// answer, draws that give no number fail and are counted, and bad bounds and
// distributions are refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace rfsym::tool {
namespace {

using testing::hasLine;
using testing::Output;
using testing::runTool;
using testing::TempDir;

// w moves with the frequency, so a bound on it is worst at the top of the band.
constexpr const char* kModel = "x = 0\ny = 2*x+3\nw = x + FREQ()/10\nz = SQRT(x+2)\n";

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The number after "key": in a JSON text, NaN when it is missing.
double field(const std::string& json, const std::string& key) {
  std::size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

TEST(ToolYield, TheTrueYieldLiesInsideTheInterval) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  struct Case {
    std::vector<std::string> args;
    double truth;
    double worst;  // the worst frequency of the first spec; NaN without a band
  };
  const Case cases[] = {
      {{"--spec", "y<=5", "--vary", "x=normal:0:1"}, normalCdf(1), NAN},
      {{"--spec", "y=1:5", "--vary", "x=normal:0:1"}, normalCdf(1) - normalCdf(-1), NAN},
      {{"--spec", "y>=4", "--vary", "x=normal:0:0.5"}, 1 - normalCdf(1), NAN},
      // over the band, w <= 1.5 holds at every frequency only where it holds at 10
      {{"--spec", "w<=1.5", "--vary", "x=normal:0:1", "--from", "0", "--to", "10", "--points", "11"},
       normalCdf(0.5), 10},
      {{"--spec", "x=0.95:1", "--vary", "x=tol:1:5%"}, 0.5, NAN},
      {{"--spec", "x=0.95:1.05", "--vary", "x=tol:1:5"}, 1.0, NAN},
      {{"--spec", "y<=4", "--vary", "x=uniform:0:2", "-f", "3"}, 0.25, 3},
  };
  for (const Case& c : cases) {
    // One seed for every case: the draws are the same on every machine, so
    // the check is the same each run.
    std::vector<std::string> args{"yield", "-s", file, "-n", "2000", "--format", "json", "--seed", "2027"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Output r = runTool(args);
    ASSERT_EQ(r.exit, 0) << c.args[1] << ": " << r.err;
    std::size_t interval = r.out.find("\"interval\": ");
    ASSERT_NE(interval, std::string::npos) << r.out;
    std::string in = r.out.substr(interval);
    double low = field(in, "low"), high = field(in, "high");
    EXPECT_LE(low, c.truth) << c.args[1] << "\n" << r.out;
    EXPECT_GE(high, c.truth) << c.args[1] << "\n" << r.out;
    EXPECT_LT(high - low, 0.05) << c.args[1];  // an interval of n = 2000, not of a few draws
    EXPECT_EQ(field(r.out, "n"), 2000);
    double worst = field(r.out, "worst_frequency");
    if (std::isnan(c.worst))
      EXPECT_NE(r.out.find("\"worst_frequency\": null"), std::string::npos) << r.out;
    else
      EXPECT_EQ(worst, c.worst) << r.out;
  }
}

TEST(ToolYield, AHigherLevelWidensTheIntervalAroundTheSameYield) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  auto run = [&](const char* level) {
    Output r = runTool({"yield", "-s", file, "--spec", "y<=5", "--vary", "x=normal:0:1", "-n", "500", "--level",
                        level, "--format", "json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    std::string in = r.out.substr(r.out.find("\"interval\": "));
    return std::vector<double>{field(r.out, "yield"), field(in, "low"), field(in, "high")};
  };
  std::vector<double> a = run("0.9"), b = run("0.99");
  EXPECT_EQ(a[0], b[0]);
  EXPECT_LT(b[1], a[1]);
  EXPECT_GT(b[2], a[2]);
  EXPECT_LT(a[1], a[0]);
  EXPECT_GT(a[2], a[0]);
}

// A bound every draw meets, or none does, fixes the count of passes; the
// intervals are scipy's binomtest(...).proportion_ci(method="wilson").
TEST(ToolYield, TheIntervalIsWilsonsAtTheLevel) {
  TempDir dir;
  std::string file = dir.write("k.sym", "x = 0\n");
  struct Case {
    const char *spec, *n, *level;
    double low, high;
  };
  const Case cases[] = {
      {"x<=-100", "10", "0.99", 0.0, 0.39885409330490806},
      {"x<=100", "10", "0.9", 0.787058029916593, 1.0},
      {"x>=100", "2000", "0.95", 0.0, 0.0019170472812529344},
      {"x=-100:100", "37", "0.5", 0.9878537659767925, 1.0},
  };
  for (const Case& c : cases) {
    Output r = runTool({"yield", "-s", file, "--spec", c.spec, "--vary", "x=normal:0:1", "-n", c.n, "--level",
                        c.level, "--format", "json"});
    ASSERT_EQ(r.exit, 0) << r.err;
    std::string in = r.out.substr(r.out.find("\"interval\": "));
    EXPECT_NEAR(field(in, "low"), c.low, 1e-13) << c.spec << " " << c.level << "\n" << r.out;
    EXPECT_NEAR(field(in, "high"), c.high, 1e-13) << c.spec << " " << c.level << "\n" << r.out;
  }
}

TEST(ToolYield, TheSameSeedGivesTheSameAnswer) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  auto run = [&](const char* seed) {
    return runTool({"yield", "-s", file, "--spec", "w=-1:1.2", "--spec", "y>=2", "--vary", "x=normal:0:1",
                    "-n", "300", "--from", "0", "--to", "5", "--points", "4", "--seed", seed, "--format", "json"});
  };
  Output a = run("12345678901234567890"), b = run("12345678901234567890"), c = run("1");
  ASSERT_EQ(a.exit, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out, c.out);  // another seed, other draws
  EXPECT_NE(a.out.find("\"seed\": 12345678901234567890"), std::string::npos) << a.out;
}

TEST(ToolYield, DrawsWithoutANumberFailAndAreCounted) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  // z = SQRT(x+2) is no number below x = -2; a bound that says nothing of z
  // still fails those draws.
  Output r = runTool({"yield", "-s", file, "--spec", "z>=-1", "--vary", "x=uniform:-3:1", "-n", "400", "--format",
                      "json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  double passed = field(r.out, "passed"), failed = field(r.out, "not_computed");
  EXPECT_EQ(passed + failed, 400) << r.out;
  EXPECT_GT(failed, 50) << r.out;  // a quarter of the draws, about 100
  EXPECT_LT(failed, 150) << r.out;
  EXPECT_NE(r.err.find("draws could not be computed and count as failing; the first: z is not a number"),
            std::string::npos)
      << r.err;
  Output text = runTool({"yield", "-s", file, "--spec", "z>=-1", "--vary", "x=uniform:-3:1", "-n", "400"});
  EXPECT_TRUE(hasLine(text.out, {std::to_string(static_cast<int>(failed)), "draws could not be computed and fail"}))
      << text.out;
}

TEST(ToolYield, CsvAndJsonHaveOneShape) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  std::vector<std::string> args{"yield", "-s", file, "--spec", "y<=5", "--spec", "w=-2:1.5", "--vary",
                                "x=normal:0:1", "-n", "100", "--from", "0", "--to", "10", "--points", "3"};
  std::vector<std::string> csvArgs = args, jsonArgs = args;
  csvArgs.insert(csvArgs.end(), {"--format", "csv"});
  jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
  Output csv = runTool(csvArgs), json = runTool(jsonArgs);
  ASSERT_EQ(csv.exit, 0) << csv.err;
  ASSERT_EQ(json.exit, 0) << json.err;
  EXPECT_EQ(csv.out.rfind("symbol,low,high,pass_fraction,worst_frequency,pass_at_worst,yield,interval_low,"
                          "interval_high,passed,n,not_computed\ny,,5,",
                          0),
            0u)
      << csv.out;
  EXPECT_TRUE(hasLine(csv.out, {"w,-2,1.5,", ",10,"})) << csv.out;
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 3) << csv.out;
  for (const char* part :
       {"\"frequencies\": [0, 5, 10]", "\"level\": 0.95", "\"vary\": [{\"name\": \"x\", \"distribution\": \"normal\", "
        "\"mean\": 0, \"sigma\": 1}]", "{\"symbol\": \"y\", \"low\": null, \"high\": 5, \"pass_fraction\": ",
        "{\"symbol\": \"w\", \"low\": -2, \"high\": 1.5, "})
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

TEST(ToolYield, BadSpecsAndDistributionsAreRefusedByName) {
  TempDir dir;
  std::string file = dir.write("m.sym", kModel);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--spec", "y<5", "--vary", "x=normal:0:1"}, "--spec 'y<5': the bounds are <= and >=, not <"},
      {{"--spec", "y", "--vary", "x=normal:0:1"}, "--spec 'y': give NAME=LOW:HIGH, NAME<=VALUE or NAME>=VALUE"},
      {{"--spec", "y=5:1", "--vary", "x=normal:0:1"}, "--spec 'y=5:1': LOW must not be above HIGH"},
      {{"--spec", "y<=five", "--vary", "x=normal:0:1"}, "--spec 'y<=five': 'five' is not a number"},
      {{"--spec", "q<=1", "--vary", "x=normal:0:1"}, "no symbol 'q'"},
      {{"--spec", "y<=1", "--spec", "y>=0", "--vary", "x=normal:0:1"}, "--spec names 'y' twice"},
      {{"--spec", "y<=5", "--vary", "x=gauss:0:1"}, "--vary 'x=gauss:0:1': no distribution 'gauss'"},
      {{"--spec", "y<=5", "--vary", "x=normal:0:0"}, "--vary 'x=normal:0:0': SIGMA must be above 0"},
      {{"--spec", "y<=5", "--vary", "x=uniform:2:1"}, "--vary 'x=uniform:2:1': LOW must be below HIGH"},
      {{"--spec", "y<=5", "--vary", "x=tol:1:150%"}, "--vary 'x=tol:1:150%': PERCENT must be above 0 and below 100"},
      {{"--spec", "y<=5", "--vary", "x=normal:0"}, "--vary 'x=normal:0': give NAME=normal:MEAN:SIGMA"},
      {{"--spec", "y<=5", "--vary", "v=normal:0:1"}, "no symbol 'v'"},
      {{"--spec", "y<=5", "--vary", "x=normal:0:1", "--level", "1"}, "--level '1': give a number between 0 and 1"},
      {{"--spec", "y<=5", "--vary", "x=normal:0:1", "--seed", "-1"}, "--seed '-1': give a whole number"},
      {{"--spec", "y<=5", "--vary", "x=normal:0:1", "--from", "1"}, "--from and --to go together"},
      {{"--spec", "y<=5", "--vary", "x=normal:0:1", "-f", "1", "--from", "1", "--to", "2"},
       "give -f or --from and --to, not both"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"yield", "-s", file, "-n", "10"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Output r = runTool(args);
    EXPECT_NE(r.exit, 0) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  Output zero = runTool({"yield", "-s", file, "-n", "0", "--spec", "y<=5", "--vary", "x=normal:0:1"});
  EXPECT_EQ(zero.exit, 2);
  EXPECT_NE(zero.err.find("-n '0': give a whole number of draws, 1 or more"), std::string::npos) << zero.err;
}

}  // namespace
}  // namespace rfsym::tool
