// Charts of any range and any point count: axes that stay finite and few
// whatever values they are given, ranges no axis can show refused by name,
// long series thinned to the page's columns, crowded charts capped with a
// note, and sweep frequencies that never overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "commands/commands.h"
#include "plot/plot.h"
#include "session/session.h"
#include "tool_runner.h"

namespace rfsym::tool {
namespace {

using testing::occurrences;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kSub = 1e-320;  // subnormal

void expectSaneAxis(const Axis& a) {
  EXPECT_TRUE(std::isfinite(a.low));
  EXPECT_TRUE(std::isfinite(a.high));
  EXPECT_LT(a.low, a.high);
  ASSERT_GE(a.ticks.size(), 1u);
  EXPECT_LE(a.ticks.size(), 24u);
  for (double t : a.ticks) EXPECT_TRUE(std::isfinite(t)) << t;
}

TEST(ToolChartAxes, StayFiniteAndFewWhateverTheRange) {
  struct Case {
    double low, high;
  };
  const Case linear[] = {{0, 1e-310},     {-1e308, 1e308}, {kSub, 2 * kSub}, {kSub, 0},
                         {kSub, kSub},    {-1.7e308, 1.7e308}, {0, kInf},    {kNan, 1},
                         {-kInf, kInf},   {1e300, 1e300},  {-1e-300, 1e-300}, {5, 5}};
  for (const Case& c : linear) {
    SCOPED_TRACE("linear " + std::to_string(c.low) + " " + std::to_string(c.high));
    expectSaneAxis(linearAxis(c.low, c.high));
    expectSaneAxis(linearAxis(c.low, c.high, 1000000));
  }
  const Case log[] = {{1, kInf}, {kSub, 1}, {1e-200, 1e200}, {1e-300, 1e300}, {1, 1e308},
                      {0, 1},    {kNan, 5}, {3, 3}};
  for (const Case& c : log) {
    SCOPED_TRACE("log " + std::to_string(c.low) + " " + std::to_string(c.high));
    expectSaneAxis(logAxis(c.low, c.high));
  }
  // Over many decades the ticks stay decades, a few of them apart.
  Axis wide = logAxis(1e-200, 1e200);
  EXPECT_GE(wide.ticks.size(), 5u);
  for (double t : wide.ticks) EXPECT_DOUBLE_EQ(std::log10(t), std::round(std::log10(t)));
}

TEST(ToolChartAxes, SayWhichRangesCannotBeDrawn) {
  struct Case {
    double low, high;
    bool log;
    const char* problem;  // a word of the answer; empty: drawable
  };
  const Case cases[] = {
      {0, 1, false, ""},
      {-1e300, 1e300, false, ""},
      {0, 1e-280, false, ""},
      {1e-280, 1e-280, false, ""},  // one value, opened around itself
      {1e-200, 1e200, true, ""},
      {0, 1e-310, false, "close"},
      {kSub, kSub, false, "close"},
      {-1.7e308, 1.7e308, false, "large"},
      {1e308, 1e308, false, "large"},
      {0, kInf, false, "finite"},
      {kNan, 1, false, "finite"},
      {kSub, 1, true, "small"},
      {1, kInf, true, "finite"},
      {0, 1, true, "above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high) + (c.log ? " log" : ""));
    std::string problem = axisProblem(c.low, c.high, c.log);
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST(ToolChartAxes, AChartOfValuesNoAxisShowsIsRefusedByName) {
  Chart c;
  c.x = {0, 0.5, 1};
  c.series = {{"fine", {1, 2, 3}}, {"tiny", {0, 5e-321, 1e-320}}};
  try {
    renderSvg(c);
    FAIL() << "drawn";
  } catch (const ToolError& e) {
    EXPECT_NE(std::string(e.what()).find("'tiny'"), std::string::npos) << e.what();
  }
  c.series.pop_back();
  c.x = {-1.7e308, 0, 1.7e308};
  EXPECT_THROW(renderSvg(c), ToolError);
}

// The points of the d attribute of the nth path, and how many pieces it has.
struct PathPoints {
  std::vector<std::pair<double, double>> xy;
  int pieces = 0;
};

PathPoints pathPoints(const std::string& svg, std::size_t nth) {
  std::size_t at = 0;
  for (std::size_t i = 0; i <= nth; ++i) at = svg.find("<path d=\"", at) + 9;
  std::istringstream in(svg.substr(at, svg.find('"', at) - at));
  PathPoints p;
  for (std::string token; in >> token;) {
    if (token[0] == 'M') ++p.pieces;
    std::string xy = token.substr(1);
    p.xy.emplace_back(std::stod(xy.substr(0, xy.find(','))), std::stod(xy.substr(xy.find(',') + 1)));
  }
  return p;
}

// A long wave within [-1, 1] but for one spike to 2.5 and one dip to -3,
// with a gap in the middle.
Chart longChart(std::size_t n) {
  Chart c;
  c.x.resize(n);
  Series s{"wave", std::vector<double>(n)};
  for (std::size_t k = 0; k < n; ++k) {
    c.x[k] = static_cast<double>(k) / static_cast<double>(n - 1);
    s.values[k] = std::sin(static_cast<double>(k) * 0.37);
  }
  s.values[n / 3] = 2.5;
  s.values[2 * n / 3] = -3;
  s.values[n / 2] = kNan;
  c.series.push_back(std::move(s));
  return c;
}

TEST(ToolChartThinning, AMillionPointsDrawAsAFewAColumnKeepingTheExtremes) {
  std::string svg = renderSvg(longChart(1000000));
  PathPoints p = pathPoints(svg, 0);
  EXPECT_LE(p.xy.size(), 4u * 700);  // the plot area is 670 columns wide
  EXPECT_EQ(p.pieces, 2);            // the gap stays a gap
  // The line reaches as high and as low as the data: where three points
  // over the same range put the spike and the dip.
  Chart three;
  three.x = {0, 0.5, 1};
  three.series = {{"wave", {2.5, 0, -3}}};
  PathPoints q = pathPoints(renderSvg(three), 0);
  double top = 1e9, bottom = -1e9;
  for (auto& xy : p.xy) top = std::min(top, xy.second), bottom = std::max(bottom, xy.second);
  EXPECT_DOUBLE_EQ(top, q.xy[0].second);
  EXPECT_DOUBLE_EQ(bottom, q.xy[2].second);
  // And the document renders: the path is far below any parser's limit.
  EXPECT_LT(svg.size(), 200000u);
  EXPECT_FALSE(renderPng(svg).empty());
}

TEST(ToolChartCrowding, SeriesBeyondWhatAChartShowsAreNamedInANote) {
  Chart c;
  c.x = {1, 2, 3};
  constexpr int kSeries = 80;
  for (int i = 0; i < kSeries; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "n%02d", i);
    c.series.push_back({name, {1.0 + i * 0.01, 2.0, 3.0 - i * 0.01}});
  }
  std::string svg = renderSvg(c);
  int drawn = occurrences(svg, "<path ");
  EXPECT_LE(drawn, 32);
  EXPECT_GE(drawn, 8);
  std::size_t note = svg.find("<g id=\"note\"");
  ASSERT_NE(note, std::string::npos);
  std::string tail = svg.substr(note, svg.find("</g>", note) - note);
  EXPECT_NE(tail.find("Not drawn, "), std::string::npos);
  for (const Series& s : c.series) {  // every name is in the legend or in the note, once
    bool inLegend = svg.find(">" + s.name + "</text>") != std::string::npos;
    bool inNote = false;
    for (const char* before : {" ", ">"})
      for (const char* after : {",", "."})
        inNote = inNote || tail.find(before + s.name + after) != std::string::npos;
    EXPECT_NE(inLegend, inNote) << s.name;
  }
  // No text line runs off the page: the note's and the axis labels'.
  std::size_t height = std::stoul(svg.substr(svg.find("height=\"") + 8));
  std::istringstream lines(svg);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("<text", 0) != 0) continue;
    std::size_t open = line.find('>'), close = line.rfind("</text>");
    std::size_t length = close - open - 1;
    double y = std::stod(line.substr(line.find(" y=\"") + 4));
    EXPECT_LT(y, static_cast<double>(height)) << line;
    if (line.find("rotate(-90") != std::string::npos)
      EXPECT_LE(length * 8.0, 420.0) << line;  // along its panel's side
    else
      EXPECT_LE(length * 6.5, 960.0) << line;
  }
}

// ---- the sweep's frequencies and its refusals --------------------------------

TEST(ToolChartSweep, FrequenciesNeverOverflow) {
  struct Case {
    double from, to;
    int points;
    bool log;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {1e-200, 1e200, 3, true, {1e-200, 1, 1e200}},
      {1e200, 1e-200, 3, true, {1e200, 1, 1e-200}},
      {-1e308, 1e308, 3, false, {-1e308, 0, 1e308}},
      {-1.7e308, 1.7e308, 5, false, {-1.7e308, -0.85e308, 0, 0.85e308, 1.7e308}},
      {1e-320, 0, 3, false, {1e-320, 5e-321, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to));
    std::vector<double> f = sweepFrequencies(c.from, c.to, c.points, c.log);
    ASSERT_EQ(f.size(), c.expected.size());
    for (std::size_t i = 0; i < f.size(); ++i) {
      ASSERT_TRUE(std::isfinite(f[i])) << i;
      EXPECT_NEAR(f[i], c.expected[i], 1e-12 * std::fabs(c.expected[i]) + 1e-323) << i;
    }
  }
}

TEST(ToolChartSweep, ChartsOfRangesNoAxisShowsAreRefusedAndOthersDraw) {
  testing::TempDir dir;
  struct Case {
    const char* symbols;
    std::vector<std::string> range;
    int exit;
    const char* message;  // in the error output; empty for a chart drawn
  };
  const Case cases[] = {
      {"k=FREQ()*1e-310\n", {"--from", "0", "--to", "1"}, 1, "'k'"},
      {"k=FREQ()*1e308\n", {"--from", "-1", "--to", "1"}, 1, "'k'"},
      {"k=FREQ()\n", {"--from", "1e-320", "--to", "2e-320"}, 2, "frequencies"},
      {"k=FREQ()\n", {"--from", "1e-320", "--to", "0"}, 2, "frequencies"},
      {"k=FREQ()\n", {"--from", "-1.7e308", "--to", "1.7e308"}, 2, "frequencies"},
      {"a=FREQ()*1e-320\n", {"--from", "0", "--to", "1"}, 1, "'a'"},
      {"a=1e-320\n", {"--from", "0", "--to", "1"}, 1, "'a'"},
      {"k=FREQ()\n", {"--from", "1e-200", "--to", "1e200", "--log"}, 0, ""},
      {"k=FREQ()*1e-250\n", {"--from", "0", "--to", "1"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbols) + c.range[1] + " " + c.range[3]);
    std::string file = dir.write("s.sym", c.symbols), chart = dir.path("c.svg");
    std::filesystem::remove(chart);
    std::vector<std::string> args{"sweep", file, "--points", "5", "--plot", chart};
    args.insert(args.end(), c.range.begin(), c.range.end());
    testing::Output r = testing::runTool(args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    if (*c.message) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_FALSE(testing::fileExists(chart));
    } else {
      EXPECT_NE(testing::readFile(chart).find("</svg>"), std::string::npos);
      EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace rfsym::tool
