// An SVG line chart of symbol values against frequency.
#pragma once

#include <string>
#include <vector>

namespace rfsym::tool {

// One line of the chart; a value that is not finite leaves a gap.
struct Series {
  std::string name;
  std::vector<double> values;  // one per frequency
};

struct Chart {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  bool logX = false;
  std::vector<double> x;  // the frequencies
  std::vector<Series> series;
};

// The range an axis shows and where its ticks stand.
struct Axis {
  double low = 0.0;
  double high = 1.0;
  std::vector<double> ticks;
};

// A linear axis over [low, high] widened to round ticks of 1, 2 or 5 times a
// power of ten, about target of them.  An empty or one-point range is opened
// around its value.
Axis linearAxis(double low, double high, int target = 6);
// A logarithmic axis over [low, high] (both above 0), ticks at the decades,
// or at 1, 2 and 5 times them when the range spans few decades.
Axis logAxis(double low, double high);

// The colour of the series at index i.
const char* seriesColour(std::size_t i);

// The chart as a standalone SVG document: a grid, one path per series and
// a legend.  Series whose ranges differ more than tenfold get panels of
// their own, stacked over one frequency axis, each with its own y axis
// labelled with its symbols' names; an axis writes all its ticks alike.
std::string renderSvg(const Chart& chart);

}  // namespace rfsym::tool
