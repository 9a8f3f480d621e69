// The tool's pieces called directly: numbers in and out, tables, the file
// reader's view of lines, chart axes and the SVG itself, sweep frequencies.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "commands/commands.h"
#include "commands/edit.h"
#include "plot/plot.h"
#include "symfile/symfile.h"
#include "text/text.h"
#include "tool_runner.h"

namespace rfsym::tool {
namespace {

using testing::occurrences;

// Tables of inputs with exact results pin down the functions that the commands are built from,
// without starting a process. A symbol file passes through splitSymbolFile, which numbers its
// lines and gives them a kind, and parseDefinition takes a name and stored expression from a line.
// SymbolText needs both the bytes and a SymbolSet opened on the same bytes, and takes a definition
// only after defineChecked has accepted it on that set. For charts, the axis functions are checked
// alone and then renderSvg as a whole, by searching the SVG text it returns.
TEST(ToolText, FormatsNumbersAsTheLibraryWritesThem) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // Negative zero loses its sign. The sum 0.1+0.2 reads 0.3 at 15 digits and shows its binary
  // error at 17. 4.4449999 must be rounded once: going through 4.445 first could end at 4.45.
  const Case cases[] = {
      {22.86, 15, "22.86"},
      {1.0 / 3, 15, "0.333333333333333"},
      {-0.0, 15, "0"},
      {-2.5, 15, "-2.5"},
      {1e-12, 15, "1e-12"},
      {123456789012345678.0, 15, "1.23456789012346e+17"},
      {299792458, 15, "299792458"},
      {0.1 + 0.2, 15, "0.3"},
      {0.1 + 0.2, 17, "0.30000000000000004"},
      {4.4449999, 3, "4.44"},
      {NAN, 15, "nan"},
      {-INFINITY, 15, "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatNumber(c.value, c.digits), c.text);
  }
}

// Text is accepted only if the whole of it is one finite number, so blanks at either end, a
// decimal comma and 1e999, which overflows a double, are refused. One plus sign is allowed, but
// ++1 and +-1 check that dropping it does not let a second sign through.
TEST(ToolText, ReadsOnlyWholeFiniteNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"2.5", true, 2.5},  {"+1", true, 1},     {"-1e3", true, -1000}, {".5", true, 0.5},
      {"0", true, 0},      {"", false, 0},      {"2,5", false, 0},     {"1x", false, 0},
      {" 1", false, 0},    {"1 ", false, 0},    {"++1", false, 0},     {"+-1", false, 0},
      {"nan", false, 0},   {"inf", false, 0},   {"1e999", false, 0},   {"-", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<double> v = parseNumber(c.text);
    // This stops the test on a mismatch, so that the value is never read from an empty optional.
    ASSERT_EQ(v.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*v, c.value);
    }
  }
  EXPECT_EQ(parseInt("21"), 21);
  EXPECT_EQ(parseInt("-3"), -3);
  EXPECT_EQ(parseInt("+7"), 7);
  EXPECT_FALSE(parseInt("2.0"));
  // The digits are valid, but the value does not fit a 32-bit int and must be refused rather than
  // wrapped.
  EXPECT_FALSE(parseInt("99999999999"));
  EXPECT_FALSE(parseInt(""));
}

// A column is as wide as its longest cell or heading, here 9 for long_name, with two blanks
// between columns. The empty note at the end of the last row must not leave trailing blanks.
TEST(ToolText, TablesAlignNumbersRightAndTextLeft) {
  Table t;
  t.addColumn("name", Table::Align::Left);
  t.addColumn("value", Table::Align::Right);
  t.addColumn("note", Table::Align::Left);
  t.addRow({"a", "2", "first"});
  t.addRow({"long_name", "-12.5", ""});
  std::ostringstream out;
  t.print(out, "> ");
  EXPECT_EQ(out.str(),
            "> name       value  note\n"
            "> a              2  first\n"
            "> long_name  -12.5\n");
}

// A comma or a quote forces quoting, and quotes inside are doubled. Blanks and parentheses alone
// do not.
TEST(ToolText, CsvQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(csvField("erf"), "erf");
  EXPECT_EQ(csvField("FREQ (GHz)"), "FREQ (GHz)");
  EXPECT_EQ(csvField("a,b"), "\"a,b\"");
  EXPECT_EQ(csvField("say \"x\""), "\"say \"\"x\"\"\"");
}

// JSON output stays valid UTF-8 whatever bytes a model file holds.
TEST(ToolText, JsonStringsEscapeWhatIsNotWellFormedUtf8) {
  struct Case {
    const char* text;
    const char* json;
  } cases[] = {
      {"er", "\"er\""},
      {"say \"x\"\\", "\"say \\\"x\\\"\\\\\""},
      {"a\tb\n", "\"a\\u0009b\\u000a\""},
      {"\xce\xb5r", "\"\xce\xb5r\""},                        // εr passes as it stands
      {"\xe2\x84\xa6 \xf0\x9f\x93\xa1", "\"\xe2\x84\xa6 \xf0\x9f\x93\xa1\""},  // 3 and 4 bytes
      {"\xb5m", "\"\\u00b5m\""},                             // Latin-1 micro sign
      {"\xce", "\"\\u00ce\""},                               // a cut sequence
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},                    // an overlong slash
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},         // a surrogate
      {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jsonString(c.text), c.json);
  }
}

TEST(ToolText, BlanksAreWhatTheLibraryCountsAsBlank) {
  EXPECT_EQ(removeBlanks("my var = 3\t"), "myvar=3");
  // The literal is split after \xff because a hex escape takes as many hex digits as follow and
  // would swallow the 1.
  EXPECT_EQ(removeBlanks("a\x80=\xff" "1"), "a=1");  // bytes from 0x80 up are blanks
  EXPECT_EQ(trimRight("a=1 \t\r"), "a=1");
  EXPECT_EQ(trim("  x y \t"), "x y");
  // Empty entries are skipped, so a doubled or trailing comma does not ask for a symbol without a
  // name.
  EXPECT_EQ(splitList("a,b,,c,"), (std::vector<std::string>{"a", "b", "c"}));
}

// ---- the reader's lines -----------------------------------------------------------

TEST(ToolSymbolFile, SplitsTheFileAsTheReaderDoes) {
  struct Line {
    int number;
    std::string text;
    LineKind kind;
  };
  struct Case {
    std::string contents;
    std::vector<Line> lines;
  };
  const std::string longLine = "x=" + std::string(3000, '1');
  // Numbers count physical lines, and empty ones keep theirs, so later messages still point at the
  // right place. Trailing blanks are cut but leading ones stay, which is what separates " >1" from
  // a header. The literal after \x1a is split because b would be read as another hex digit.
  const Case cases[] = {
      {"a=1\r\nb=2\r\n", {{1, "a=1", LineKind::Definition}, {2, "b=2", LineKind::Definition}}},
      {"a=1\nlast=2", {{1, "a=1", LineKind::Definition}, {2, "last=2", LineKind::Definition}}},
      {"a=1\n>  1 2", {{1, "a=1", LineKind::Definition}, {2, ">  1 2", LineKind::Header}}},
      {"a=1\n\x1a" "b=2\n", {{1, "a=1", LineKind::Definition}}},  // Ctrl-Z ends the file
      {"a\r=\r1\n", {{1, "a=1", LineKind::Definition}}},           // every CR is dropped
      {">  1 2\n;note\n\n  \t\n",
       {{1, ">  1 2", LineKind::Header},
        {2, ";note", LineKind::Comment},
        {3, "", LineKind::Ignored},
        {4, "", LineKind::Ignored}}},
      {"a=1   \t\n", {{1, "a=1", LineKind::Definition}}},
      {" >1\n", {{1, " >1", LineKind::Definition}}},  // a blank before ">": no header
      {"; end", {{1, "; end", LineKind::Comment}}},
      {longLine + "\r\nb=1\r\n",  // a long line stays one line
       {{1, longLine, LineKind::Definition}, {2, "b=1", LineKind::Definition}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents.substr(0, 40));
    std::vector<FileLine> got = splitSymbolFile(c.contents);
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(got.size(), c.lines.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.lines[i].number);
      EXPECT_EQ(got[i].text, c.lines[i].text);
      EXPECT_EQ(got[i].kind, c.lines[i].kind);
    }
  }
}

// Blanks are removed only before the first semicolon, so 2 * a + 1 becomes 2*a+1 while the comment
// keeps its own. Later semicolons belong to the comment. A name must start with a letter, and a
// line that defines nothing leaves both name and expression empty.
TEST(ToolSymbolFile, DerivesTheNameAndStoredExpression) {
  struct Case {
    const char* line;
    const char* name;
    const char* expression;
  };
  const Case cases[] = {
      {"w = 2 * a + 1 ; width", "w", "2*a+1; width"},
      {"my var=3", "myvar", "3"},
      {"x_1=a;b;c", "x_1", "a;b;c"},
      {"1x=3", "", ""},
      {"_x=3", "", ""},
      {"x-y=3", "", ""},
      {"x=", "", ""},
      {"=3", "", ""},
      {"x", "", ""},
      {";x=1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ParsedDefinition d = parseDefinition(c.line);
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.expression, c.expression);
  }
  // A name may have up to 511 characters, and a longer one is rejected whole. An expression that
  // is too long is cut to 1023 characters instead.
  EXPECT_EQ(parseDefinition(std::string(511, 'n') + "=1").name.size(), 511u);
  EXPECT_EQ(parseDefinition(std::string(512, 'n') + "=1").name, "");
  EXPECT_EQ(parseDefinition("e=" + std::string(1100, '1')).expression.size(), 1023u);
}

// ---- chart --------------------------------------------------------------------------

// Whether step is 1, 2 or 5 times a power of ten.
bool isRound(double step) {
  // Dividing by the power of ten below the step leaves a factor from 1 to 10: 0.2 has the
  // logarithm -0.7, rounded down to -1, and 0.2/0.1 = 2. The factor 10 is accepted too, because
  // rounding can leave a step just under its power of ten. The step must be above 0.
  double m = step / std::pow(10.0, std::floor(std::log10(step)));
  return std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9 ||
         std::fabs(m - 10) < 1e-9;
}

TEST(ToolPlot, LinearAxesCoverTheDataWithRoundTicks) {
  struct Case {
    double low, high;
  };
  // Besides ordinary ranges there are equal bounds, which would give a span of 0, very small and
  // very large ones, and a pair given in reverse order.
  const Case cases[] = {{0, 1},     {3.9, 4.6},  {1, 4},      {-3, 7},   {0.015, 0.0197},
                        {74, 292},  {5, 5},      {0, 0},      {-2, -2},  {1e-12, 3e-12},
                        {2.45, 2.46}, {100, 1e9}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
    Axis a = linearAxis(c.low, c.high);
    double lo = std::min(c.low, c.high), hi = std::max(c.low, c.high);
    EXPECT_LE(a.low, lo);
    EXPECT_GE(a.high, hi);
    EXPECT_LT(a.low, a.high);
    // At least two ticks are needed to read the step below, so a shorter list ends the test here.
    ASSERT_GE(a.ticks.size(), 3u);
    EXPECT_LE(a.ticks.size(), 13u);
    EXPECT_DOUBLE_EQ(a.ticks.front(), a.low);
    EXPECT_DOUBLE_EQ(a.ticks.back(), a.high);
    double step = a.ticks[1] - a.ticks[0];
    EXPECT_TRUE(isRound(step)) << step;
    for (std::size_t i = 1; i < a.ticks.size(); ++i)
      EXPECT_NEAR(a.ticks[i] - a.ticks[i - 1], step, step * 1e-9);
    if (hi > lo) {
      EXPECT_LT(a.high - a.low, 2 * (hi - lo) + 2 * step);  // no wasted space
    }
  }
  // Both bounds are multiples of the step 0.1. A quotient such as 3.9/0.1 can come out slightly
  // beside 39, and rounding it outwards without a tolerance would start the axis at 3.8.
  Axis exact = linearAxis(3.9, 4.6);
  EXPECT_DOUBLE_EQ(exact.low, 3.9);  // a bound on a tick is not widened by rounding
  EXPECT_DOUBLE_EQ(exact.high, 4.6);
  // The tick at zero must be exactly 0; a tiny remainder from adding up steps would appear as a
  // label such as 1e-17.
  EXPECT_EQ(linearAxis(-1, 1).ticks[2], 0.0);
}

// Two decades have room for 1, 2 and 5 in each, while six decades show only the powers of ten.
// From 2.1 to 2.9 there is no power of ten, so finer ticks are needed, and the bounds stay as
// given instead of widening to a decade.
TEST(ToolPlot, LogAxesTickAtDecadesOrTheirMultiples) {
  EXPECT_EQ(logAxis(1, 100).ticks, (std::vector<double>{1, 2, 5, 10, 20, 50, 100}));
  EXPECT_EQ(logAxis(1, 1e6).ticks, (std::vector<double>{1, 10, 100, 1e3, 1e4, 1e5, 1e6}));
  Axis narrow = logAxis(2.1, 2.9);
  ASSERT_GE(narrow.ticks.size(), 3u);
  for (double t : narrow.ticks) {
    EXPECT_GE(t, 2.1);
    EXPECT_LE(t, 2.9);
  }
  EXPECT_EQ(narrow.low, 2.1);
  EXPECT_EQ(narrow.high, 2.9);
}

// The series cover a full line, one missing point in the middle, and no finite value at all. The
// title holds characters that must be escaped in XML.
Chart sampleChart() {
  Chart c;
  c.title = "a <b> & c";
  c.xLabel = "FREQ";
  c.yLabel = "value";
  c.x = {1, 2, 3, 4};
  c.series = {{"one", {1, 2, 3, 4}}, {"gap", {1, NAN, 3, 4}}, {"none", {NAN, NAN, INFINITY, NAN}}};
  return c;
}

// The d attribute of the path that follows marker in svg.
std::string pathData(const std::string& svg, std::size_t nth) {
  // Here nth counts from 0, and the SVG must hold more than nth paths. The 9 is the length of the
  // searched text, which moves the position to the first character of the data and lets the next
  // search go on behind it.
  std::size_t at = 0;
  for (std::size_t i = 0; i <= nth; ++i) at = svg.find("<path d=\"", at) + 9;
  return svg.substr(at, svg.find('"', at) - at);
}

TEST(ToolPlot, DrawsOnePathPerSeriesWithGapsWhereValuesAreMissing) {
  std::string svg = renderSvg(sampleChart());
  EXPECT_EQ(occurrences(svg, "<path "), 3);
  EXPECT_EQ(occurrences(pathData(svg, 0), "M"), 1);
  EXPECT_EQ(occurrences(pathData(svg, 0), "L"), 3);
  // With the second point missing, the line starts at the first, starts again at the third and
  // goes on to the fourth: two moves and one line.
  EXPECT_EQ(occurrences(pathData(svg, 1), "M"), 2);  // the missing point splits the line
  EXPECT_EQ(occurrences(pathData(svg, 1), "L"), 1);
  // A series without finite values still gets a path, an empty one, so paths and series keep the
  // same order.
  EXPECT_EQ(pathData(svg, 2), "");
  EXPECT_NE(svg.find("a &lt;b&gt; &amp; c"), std::string::npos);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NE(svg.find(std::string("stroke=\"") + seriesColour(i)), std::string::npos);
}

TEST(ToolPlot, SeriesColoursDifferAndDashesTakeOverWhenTheyComeRound) {
  for (std::size_t i = 0; i < 10; ++i)
    for (std::size_t j = i + 1; j < 10; ++j) EXPECT_STRNE(seriesColour(i), seriesColour(j));
  Chart c;
  c.x = {1, 2};
  // Ten colours serve eleven series, so the last one repeats the first colour and needs dashes to
  // be told apart.
  for (int i = 0; i < 11; ++i) c.series.push_back({"s" + std::to_string(i), {1.0 * i, 2.0 * i}});
  std::string svg = renderSvg(c);
  EXPECT_EQ(occurrences(svg, "<path "), 11);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);  // the eleventh is dashed
}

TEST(ToolPlot, PlacesPointsInsideThePlotArea) {
  Chart c = sampleChart();
  // Only the series without gaps is kept, so the first and last x values are certain to be drawn.
  c.series.resize(1);
  std::string d = pathData(renderSvg(c), 0);
  std::istringstream in(d);
  std::string token;
  double minX = 1e9, maxX = -1e9;
  while (in >> token) {
    // A token is a command letter joined to x,y. Dropping the letter leaves a number up to the
    // comma.
    std::string xy = token.substr(1);
    double x = std::stod(xy.substr(0, xy.find(',')));
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
  EXPECT_DOUBLE_EQ(minX, 90);   // the left edge of the plot area
  EXPECT_DOUBLE_EQ(maxX, 760);  // and its right edge
}

TEST(ToolPlot, RangesApartMoreThanTenfoldGetPanelsOfTheirOwn) {
  Chart c;
  c.x = {1, 2, 3};
  // The spans are 1, 0.7 and 0.01. The first two are within a factor of ten and share a panel; the
  // third is a hundred times smaller than the first and would look flat beside it.
  c.series = {{"big", {0, 0.5, 1}}, {"alike", {0.2, 0.6, 0.9}}, {"small", {0, 0.005, 0.01}}};
  std::string svg = renderSvg(c);
  EXPECT_EQ(occurrences(svg, "rotate(-90"), 2);  // one y label a panel
  EXPECT_NE(svg.find(">big, alike</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">small</text>"), std::string::npos);
  // Each axis writes its ticks with the same decimals.
  for (const char* tick : {">0.0<", ">0.2<", ">1.0<", ">0.000<", ">0.002<", ">0.010<"})
    EXPECT_NE(svg.find(tick), std::string::npos) << tick;
  // The top tick is written 1.0 to match 0.2 on the same axis, so a bare 1 must not appear.
  EXPECT_EQ(svg.find(">1<"), std::string::npos);
  Chart one;
  one.x = {1, 2};
  one.series = {{"a", {1, 2}}, {"b", {1.5, 1.8}}};
  EXPECT_EQ(occurrences(renderSvg(one), "rotate(-90"), 1);
}

TEST(ToolRepl, TabCompletesSymbolsBuiltinsAndCommands) {
  SymbolSet set = SymbolSet::scratch();
  ASSERT_TRUE(set.define("freq0=2").ok);
  ASSERT_TRUE(set.define("fringe=3").ok);
  ASSERT_TRUE(set.define("Sq=1").ok);
  // Symbols come first, then built-in functions with their opening bracket, then commands.
  // Functions match without regard to case, which is how fr finds FREQ( and sq finds SQRT(, while
  // symbols must match exactly.
  EXPECT_EQ(completionsOf(set, "fr"),
            (std::vector<std::string>{"freq0", "fringe", "FREQ(", "FREQTAB(", "freq"}));
  EXPECT_EQ(completionsOf(set, "sq"), (std::vector<std::string>{"SQRT("}));  // symbols keep their case
  EXPECT_EQ(completionsOf(set, "Sq"), (std::vector<std::string>{"Sq", "SQRT("}));
  EXPECT_EQ(completionsOf(set, "sa"), (std::vector<std::string>{"save"}));
  EXPECT_EQ(completionsOf(set, "zz"), std::vector<std::string>{});
}

// ---- sweep frequencies ----------------------------------------------------------------

TEST(ToolSweepFrequencies, SpaceEvenlyOrInRatioAndEndOnTheLastFrequency) {
  struct Case {
    double from, to;
    int points;
    bool log;
    std::vector<double> expected;
  };
  // On a log sweep the ratio is the same from point to point: 1 to 100 in three points gives the
  // square root of 100, which is 10. One point is the first frequency whatever the last one is,
  // and no points give an empty list.
  const Case cases[] = {
      {1, 3, 3, false, {1, 2, 3}},
      {3, 1, 3, false, {3, 2, 1}},
      {1, 100, 3, true, {1, 10, 100}},
      {1, 1000, 4, true, {1, 10, 100, 1000}},
      {5, 5, 1, false, {5}},
      {2, 9, 1, false, {2}},
      {1, 2, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to));
    std::vector<double> f = sweepFrequencies(c.from, c.to, c.points, c.log);
    ASSERT_EQ(f.size(), c.expected.size());
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], c.expected[i], 1e-12 * c.expected[i]);
    if (!f.empty() && c.points > 1) {
      // The end is compared exactly, although the points between have a tolerance, because
      // rounding must not move the last point off the requested frequency.
      EXPECT_EQ(f.back(), c.to);
    }
  }
  // With 200 steps of 0.001, any tidying of the values must not make two neighbours equal or swap
  // them.
  std::vector<double> fine = sweepFrequencies(0.1, 0.3, 201, false);
  for (std::size_t i = 1; i < fine.size(); ++i) EXPECT_GT(fine[i], fine[i - 1]);
}

// Unchanged, the text gives back the file byte for byte, whatever stands in
// it; a change touches only its own line.
TEST(ToolSymbolText, GivesBackEveryByteAndChangesOnlyItsLine) {
  const std::string files[] = {
      "",
      "a=1",
      "a=1\r\n\r\n\n; note\r\nb = a ;x\n",
      "a=1\n\r",
      "a=1\n\r\r",
      "a = 1\n>  1 2\nb=2\x1a\nc=3\n",
      "a=1\r\r\nb=2\r",
      "\x1a",
      "\n\n\n",
      "a=1\nb=zz\nx-y\n a = 2",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(testing::occurrences(bytes, "\n"));
    testing::TempDir dir;
    std::string path = dir.write("t.sym", bytes);
    SymbolSet set = SymbolSet::open(path);
    SymbolText text(bytes, set);
    EXPECT_EQ(text.bytes(), bytes);
    if (!set.has("a")) continue;
    Definition d = defineChecked(set, "a=7", std::nullopt, {});
    text.define(d);
    std::string changed = text.bytes();
    std::size_t at = changed.find("7");
    ASSERT_NE(at, std::string::npos) << changed;
    EXPECT_EQ(changed.erase(at, 1), bytes.substr(0, at) + bytes.substr(at + 1)) << changed;
  }
}

}  // namespace
}  // namespace rfsym::tool
