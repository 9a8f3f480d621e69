#include "plot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "text.h"

namespace rfsym::tool {

namespace {

// Page and plot area in SVG user units; the legend takes the right margin.
constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 90, kRight = 200, kTop = 56, kBottom = 70;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
constexpr std::size_t kMarkerLimit = 40;  // points per series drawn with dots too

// Colours that stay apart on screen and for colour-blind readers; dashes
// tell the series apart once the colours come round again.
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                    "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};
constexpr std::size_t kColourCount = sizeof kColours / sizeof kColours[0];
constexpr const char* kDashes[] = {"", "8 4", "2 3", "8 3 2 3"};

// A round step: factor (1, 2 or 5) times ten to the power exponent.
struct Step {
  double factor;
  int exponent;
  double value() const { return exponent >= 0 ? factor * std::pow(10.0, exponent)
                                              : factor / std::pow(10.0, -exponent); }
  // k steps, divided rather than multiplied by a fraction so that 39 steps
  // of 0.1 give 3.9 and not 3.9000000000000004.
  double times(double k) const { return exponent >= 0 ? k * value()
                                                      : k * factor / std::pow(10.0, -exponent); }
};

// The round step near raw.
Step niceStep(double raw) {
  int exponent = static_cast<int>(std::floor(std::log10(raw)));
  double n = raw / std::pow(10.0, exponent);
  if (n >= 7) return Step{1, exponent + 1};
  return Step{n < 1.5 ? 1.0 : n < 3 ? 2.0 : 5.0, exponent};
}

// The ticks k*step for k from first to last.
std::vector<double> ticksBetween(double first, double last, Step step) {
  std::vector<double> ticks;
  for (double k = first; k <= last; ++k) ticks.push_back(step.times(k));
  return ticks;
}

// Digits enough to tell the ticks apart, no more.
int tickDigits(const Axis& axis) {
  double largest = 0, step = axis.high - axis.low;
  for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
    largest = std::max(largest, std::fabs(axis.ticks[i]));
    if (i > 0) step = std::min(step, axis.ticks[i] - axis.ticks[i - 1]);
  }
  if (largest == 0 || step <= 0) return 6;
  int digits = static_cast<int>(std::floor(std::log10(largest)) - std::floor(std::log10(step))) + 2;
  return std::clamp(digits, 1, kValueDigits);
}

std::string escapeXml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string num(double v) { return formatFixed(v, 2); }

// Maps data to the plot area.
struct Frame {
  Axis x, y;
  bool logX;
  double px(double v) const {
    double t = logX ? (std::log10(v) - std::log10(x.low)) / (std::log10(x.high) - std::log10(x.low))
                    : (v - x.low) / (x.high - x.low);
    return kLeft + t * kPlotWidth;
  }
  double py(double v) const { return kTop + kPlotHeight - (v - y.low) / (y.high - y.low) * kPlotHeight; }
};

// The smallest and largest finite values of all series, if any.
bool valueRange(const Chart& chart, double& low, double& high) {
  low = INFINITY;
  high = -INFINITY;
  for (const Series& s : chart.series)
    for (double v : s.values)
      if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
  return low <= high;
}

Frame frameFor(const Chart& chart) {
  Frame f{};
  f.logX = chart.logX;
  double xlo = chart.x.empty() ? 0.0 : *std::min_element(chart.x.begin(), chart.x.end());
  double xhi = chart.x.empty() ? 1.0 : *std::max_element(chart.x.begin(), chart.x.end());
  bool logOk = chart.logX && xlo > 0 && xhi > xlo;
  f.logX = logOk;
  f.x = logOk ? logAxis(xlo, xhi) : linearAxis(xlo, xhi);
  double ylo = 0, yhi = 1;
  if (!valueRange(chart, ylo, yhi)) ylo = 0, yhi = 1;
  f.y = linearAxis(ylo, yhi);
  return f;
}

void drawGridAndTicks(std::ostream& out, const Frame& f) {
  int xd = tickDigits(f.x), yd = tickDigits(f.y);
  out << "<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
  for (double t : f.x.ticks)
    out << "<line x1=\"" << num(f.px(t)) << "\" y1=\"" << num(kTop) << "\" x2=\"" << num(f.px(t))
        << "\" y2=\"" << num(kTop + kPlotHeight) << "\"/>\n";
  for (double t : f.y.ticks)
    out << "<line x1=\"" << num(kLeft) << "\" y1=\"" << num(f.py(t)) << "\" x2=\""
        << num(kLeft + kPlotWidth) << "\" y2=\"" << num(f.py(t)) << "\"/>\n";
  out << "</g>\n<g stroke=\"#333\" stroke-width=\"1\">\n";
  for (double t : f.x.ticks)
    out << "<line x1=\"" << num(f.px(t)) << "\" y1=\"" << num(kTop + kPlotHeight) << "\" x2=\""
        << num(f.px(t)) << "\" y2=\"" << num(kTop + kPlotHeight + 6) << "\"/>\n";
  for (double t : f.y.ticks)
    out << "<line x1=\"" << num(kLeft - 6) << "\" y1=\"" << num(f.py(t)) << "\" x2=\"" << num(kLeft)
        << "\" y2=\"" << num(f.py(t)) << "\"/>\n";
  out << "</g>\n<g font-size=\"12\" fill=\"#222\">\n";
  for (double t : f.x.ticks)
    out << "<text x=\"" << num(f.px(t)) << "\" y=\"" << num(kTop + kPlotHeight + 22)
        << "\" text-anchor=\"middle\">" << formatNumber(t, xd) << "</text>\n";
  for (double t : f.y.ticks)
    out << "<text x=\"" << num(kLeft - 10) << "\" y=\"" << num(f.py(t) + 4)
        << "\" text-anchor=\"end\">" << formatNumber(t, yd) << "</text>\n";
  out << "</g>\n";
}

void drawLabels(std::ostream& out, const Chart& chart) {
  out << "<rect x=\"" << num(kLeft) << "\" y=\"" << num(kTop) << "\" width=\"" << num(kPlotWidth)
      << "\" height=\"" << num(kPlotHeight) << "\" fill=\"none\" stroke=\"#333\"/>\n";
  out << "<text x=\"" << num(kLeft + kPlotWidth / 2) << "\" y=\"32\" font-size=\"18\" "
      << "text-anchor=\"middle\" fill=\"#111\">" << escapeXml(chart.title) << "</text>\n";
  out << "<text x=\"" << num(kLeft + kPlotWidth / 2) << "\" y=\"" << num(kHeight - 22)
      << "\" font-size=\"14\" text-anchor=\"middle\" fill=\"#222\">" << escapeXml(chart.xLabel)
      << "</text>\n";
  double cy = kTop + kPlotHeight / 2;
  out << "<text x=\"22\" y=\"" << num(cy) << "\" font-size=\"14\" text-anchor=\"middle\" "
      << "fill=\"#222\" transform=\"rotate(-90 22 " << num(cy) << ")\">" << escapeXml(chart.yLabel)
      << "</text>\n";
}

// The stroke attributes of series i.
std::string strokeOf(std::size_t i) {
  std::string s = std::string("stroke=\"") + seriesColour(i) + "\"";
  const char* dash = kDashes[(i / kColourCount) % (sizeof kDashes / sizeof kDashes[0])];
  if (*dash) s += std::string(" stroke-dasharray=\"") + dash + "\"";
  return s;
}

void drawSeries(std::ostream& out, const Chart& chart, const Frame& f, std::size_t i) {
  const Series& s = chart.series[i];
  std::string d;
  bool pen = false;  // false: the next point starts a new piece
  std::size_t n = std::min(s.values.size(), chart.x.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (!std::isfinite(s.values[k])) {
      pen = false;
      continue;
    }
    d += (pen ? " L" : (d.empty() ? "M" : " M")) + num(f.px(chart.x[k])) + "," + num(f.py(s.values[k]));
    pen = true;
  }
  out << "<path d=\"" << d << "\" fill=\"none\" " << strokeOf(i)
      << " stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"><title>"
      << escapeXml(s.name) << "</title></path>\n";
  if (n > kMarkerLimit) return;
  out << "<g fill=\"" << seriesColour(i) << "\">\n";
  for (std::size_t k = 0; k < n; ++k)
    if (std::isfinite(s.values[k]))
      out << "<circle cx=\"" << num(f.px(chart.x[k])) << "\" cy=\"" << num(f.py(s.values[k]))
          << "\" r=\"3\"/>\n";
  out << "</g>\n";
}

void drawLegend(std::ostream& out, const Chart& chart) {
  double x = kLeft + kPlotWidth + 18, y = kTop + 14;
  out << "<g font-size=\"13\" fill=\"#222\">\n";
  for (std::size_t i = 0; i < chart.series.size(); ++i, y += 22) {
    out << "<line x1=\"" << num(x) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x + 28)
        << "\" y2=\"" << num(y) << "\" " << strokeOf(i) << " stroke-width=\"3\"/>\n";
    out << "<text x=\"" << num(x + 36) << "\" y=\"" << num(y + 4) << "\">"
        << escapeXml(chart.series[i].name) << "</text>\n";
  }
  out << "</g>\n";
}

}  // namespace

Axis linearAxis(double low, double high, int target) {
  if (!std::isfinite(low) || !std::isfinite(high)) low = 0, high = 1;
  if (high < low) std::swap(low, high);
  if (high - low <= std::fabs(high) * 1e-12) {  // one value: open a range around it
    double pad = low == 0 ? 1.0 : std::fabs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  Step step = niceStep((high - low) / std::max(target, 1));
  // A bound on a tick stays on it, whatever the rounding of the division.
  double first = std::floor(low / step.value() + 1e-9);
  double last = std::ceil(high / step.value() - 1e-9);
  Axis a;
  a.ticks = ticksBetween(first, last, step);
  a.low = std::min(a.ticks.front(), low);
  a.high = std::max(a.ticks.back(), high);
  return a;
}

Axis logAxis(double low, double high) {
  Axis a;
  a.low = low;
  a.high = high;
  int d0 = static_cast<int>(std::floor(std::log10(low)));
  int d1 = static_cast<int>(std::ceil(std::log10(high)));
  const std::vector<double> few = {1, 2, 5}, decades = {1};
  const std::vector<double>& multiples = d1 - d0 <= 3 ? few : decades;
  for (int d = d0; d <= d1; ++d)
    for (double m : multiples) {
      double t = m * std::pow(10.0, d);
      if (t >= low * (1 - 1e-12) && t <= high * (1 + 1e-12)) a.ticks.push_back(t);
    }
  if (a.ticks.size() < 3) {  // a narrow range: round linear ticks inside it
    Axis inner = linearAxis(low, high, 5);
    a.ticks.clear();
    for (double t : inner.ticks)
      if (t >= low && t <= high) a.ticks.push_back(t);
  }
  return a;
}

const char* seriesColour(std::size_t i) { return kColours[i % kColourCount]; }

std::string renderSvg(const Chart& chart) {
  Frame f = frameFor(chart);
  std::ostringstream out;
  std::string w = formatNumber(kWidth), h = formatNumber(kHeight);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
      << "\" viewBox=\"0 0 " << w << " " << h << "\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  drawGridAndTicks(out, f);
  drawLabels(out, chart);
  for (std::size_t i = 0; i < chart.series.size(); ++i) drawSeries(out, chart, f, i);
  drawLegend(out, chart);
  out << "</svg>\n";
  return out.str();
}

}  // namespace rfsym::tool
