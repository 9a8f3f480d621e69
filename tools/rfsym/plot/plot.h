// An SVG line chart of symbol values against frequency, and its PNG image.
#pragma once

#include <string>
#include <vector>

namespace rfsym::tool {

// One line of the chart; a value that is not finite leaves a gap.
struct Series {
  std::string name;
  std::vector<double> values;  // one per frequency
};

// A stretch of frequencies the chart shades, with what it means: where a
// table was held at its end row, for instance.
struct Band {
  double from = 0.0;
  double to = 0.0;
  std::string label;
};

struct Chart {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  bool logX = false;
  std::vector<double> x;  // the frequencies
  std::vector<Series> series;
  std::vector<Band> bands;  // shaded behind the lines, in every panel
};

// The range an axis shows and where its ticks stand.
struct Axis {
  double low = 0.0;
  double high = 1.0;
  std::vector<double> ticks;
};

// The ranges an axis draws: ends no larger in size than kAxisLimit, and (once
// a single value is opened into a range) kAxisResolution apart at least; a
// log axis takes ends from kAxisResolution to kAxisLimit.  Beyond them the
// round ticks and their places on the page are no numbers a double holds.
inline constexpr double kAxisLimit = 1e300;
inline constexpr double kAxisResolution = 1e-290;
// Why values from low to high cannot make an axis (a log axis with log), as
// words to follow "the values ", or empty when they can.
std::string axisProblem(double low, double high, bool log = false);

// A linear axis over [low, high] widened to round ticks of 1, 2 or 5 times a
// power of ten, about target of them.  An empty or one-point range is opened
// around its value; a range axisProblem refuses gives the axis of [0, 1].
// An axis never has more than 24 ticks, nor less than one.
Axis linearAxis(double low, double high, int target = 6);
// A logarithmic axis over [low, high] (both above 0), ticks at the decades,
// or at 1, 2 and 5 times them when the range spans few decades; over very
// many decades at every second, fifth, ... one.  One value is opened to
// [value/2, value*2]; a range axisProblem refuses gives the axis of [1, 10].
Axis logAxis(double low, double high);

// The colour of the series at index i.
const char* seriesColour(std::size_t i);

// The chart as a standalone SVG document: a grid, one path per series and
// a legend.  Series whose ranges differ more than tenfold get panels of
// their own, stacked over one frequency axis, each with its own y axis
// labelled with its symbols' names; an axis writes all its ticks alike.  A
// panel draws at most 8 series and a chart stacks at most 4 panels; the
// series beyond are named in a note under the chart.  Each line keeps, in
// each pixel column, its first, lowest, highest and last point, so that any
// point count draws.  A band is shaded over the frequencies it spans (a
// single frequency as a thin stripe), its label at its top, reading inwards.  Throws ToolError, naming the series or the x values,
// when a panel's values or the x values are a range axisProblem refuses.
std::string renderSvg(const Chart& chart);

// The PNG image of svg at its own size; throws ToolError when the document
// cannot be rendered.
std::string renderPng(const std::string& svg);

// raw as text of an XML document: the markup characters escaped, control
// bytes and bytes that are no UTF-8 written as \xHH.
std::string escapeXml(const std::string& raw);

}  // namespace rfsym::tool
