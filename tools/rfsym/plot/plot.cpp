#include "plot/plot.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "session/session.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

// Page and plot area in SVG user units; the legend takes the right margin.
constexpr double kWidth = 960, kHeight = 540;
constexpr double kLeft = 90, kRight = 200, kTop = 56, kBottom = 70;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
constexpr std::size_t kMarkerLimit = 40;  // points per series drawn with dots too
constexpr double kPanelHeight = 200, kPanelGap = 28;  // each of several stacked panels
constexpr double kSqueezeLimit = 10;  // a series may fill a tenth of its axis, no less
constexpr int kMaxTicks = 24;  // an axis never writes more, whatever its range
// Series a panel draws, no more than its legend holds beside it, and panels
// a chart stacks; the rest are named in a note under the chart.
constexpr std::size_t kSeriesPerPanel = 8, kMaxPanels = 4;
constexpr double kNoteLine = 16;               // the note's line height
constexpr std::size_t kNoteCharacters = 130;   // the note's line length, at 12 units a letter
constexpr double kLabelCharacterWidth = 8.5;   // a letter of a 14-unit axis label, about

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

// The ticks k*step for k from first to last, no more than kMaxTicks of them
// whatever the two are: counted, since ++k stands still beyond 2^53.
std::vector<double> ticksBetween(double first, double last, Step step) {
  std::vector<double> ticks;
  if (!(first <= last)) return ticks;
  double count = std::min(last - first, static_cast<double>(kMaxTicks - 1));
  for (int i = 0; i <= static_cast<int>(count); ++i) ticks.push_back(step.times(first + i));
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


std::string num(double v) { return formatFixed(v, 2); }

// One panel of the chart: a y axis of its own for series whose ranges are
// alike, stacked over the others; all share the frequency axis.
struct Panel {
  std::vector<std::size_t> members;  // series indexes
  double low = INFINITY, high = -INFINITY;  // the finite values of its members
  Axis y;
  double top = kTop;
  double height = kPlotHeight;
  double py(double v) const { return top + height - (v - y.low) / (y.high - y.low) * height; }
};

// Maps frequencies to the plot area.
struct Frame {
  Axis x;
  bool logX;
  double px(double v) const {
    double t = logX ? (std::log10(v) - std::log10(x.low)) / (std::log10(x.high) - std::log10(x.low))
                    : (v - x.low) / (x.high - x.low);
    return kLeft + t * kPlotWidth;
  }
};

// The smallest and largest finite values of a series; false when it has none.
bool seriesRange(const Series& s, double& low, double& high) {
  low = INFINITY;
  high = -INFINITY;
  for (double v : s.values)
    if (std::isfinite(v)) low = std::min(low, v), high = std::max(high, v);
  return low <= high;
}

// Whether a series of span span still shows on an axis covering range: no
// more than ten times squeezed.  A constant shows on any axis.
bool showsOn(double span, double range) { return span <= 0 || range <= kSqueezeLimit * span; }

// The series grouped into panels: a series joins the first panel with room
// on which neither it nor any member would be squeezed more than tenfold.
// Those that find no panel with room, once there are kMaxPanels, are left
// out and named in the chart's note.
struct Layout {
  std::vector<Panel> panels;
  std::vector<std::size_t> left;  // series indexes not drawn
  std::vector<std::string> note;  // the note's lines, under the chart
};

Layout groupPanels(const Chart& chart) {
  Layout layout;
  std::vector<Panel>& panels = layout.panels;
  std::vector<double> spans(chart.series.size(), 0.0);
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    double lo, hi;
    bool any = seriesRange(chart.series[i], lo, hi);
    spans[i] = any ? hi - lo : 0.0;
    Panel* home = nullptr;
    for (Panel& p : panels) {
      if (p.members.size() >= kSeriesPerPanel) continue;
      if (!any) { home = &p; break; }  // nothing to draw: any panel will do
      double range = std::max(p.high, hi) - std::min(p.low, lo);
      bool fits = showsOn(spans[i], range);
      for (std::size_t m : p.members) fits = fits && showsOn(spans[m], range);
      if (fits) { home = &p; break; }
    }
    if (!home && panels.size() >= kMaxPanels) {
      layout.left.push_back(i);
      continue;
    }
    if (!home) home = &panels.emplace_back();
    home->members.push_back(i);
    if (any) home->low = std::min(home->low, lo), home->high = std::max(home->high, hi);
  }
  if (panels.empty()) panels.emplace_back();
  return layout;
}

// The note on the series left out: their names, in lines that fit the page.
std::vector<std::string> noteLines(const Chart& chart, const std::vector<std::size_t>& left) {
  std::vector<std::string> lines;
  if (left.empty()) return lines;
  std::string line = "Not drawn, " + std::to_string(left.size()) + " more than a chart shows:";
  for (std::size_t i : left) {
    const std::string& name = chart.series[i].name;
    if (line.size() + name.size() + 2 > kNoteCharacters) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + name + ",";
  }
  line.back() = '.';
  lines.push_back(line);
  return lines;
}

// The panels' axes and their places on the page, top to bottom.  A panel
// whose values no axis can show stops the chart.
void layOut(const Chart& chart, std::vector<Panel>& panels) {
  double height = panels.size() == 1 ? kPlotHeight : kPanelHeight;
  double top = kTop;
  for (Panel& p : panels) {
    bool any = p.low <= p.high;
    std::string problem = any ? axisProblem(p.low, p.high) : std::string();
    if (!problem.empty()) {
      std::string names;
      for (std::size_t m : p.members) names += (names.empty() ? "'" : ", '") + chart.series[m].name + "'";
      throw ToolError("cannot draw the chart: the values of " + names + " " + problem);
    }
    p.y = linearAxis(any ? p.low : 0.0, any ? p.high : 1.0);
    p.top = top;
    p.height = height;
    top += height + kPanelGap;
  }
}

// The foot of the chart without its note, and the page's with it.
double chartBottom(const Layout& layout) {
  const Panel& last = layout.panels.back();
  return last.top + last.height + kBottom;
}

double pageHeight(const Layout& layout) {
  double lines = static_cast<double>(layout.note.size());
  return chartBottom(layout) + (lines > 0 ? kNoteLine * lines + 8 : 0.0);
}

Frame frameFor(const Chart& chart) {
  Frame f{};
  double xlo = chart.x.empty() ? 0.0 : *std::min_element(chart.x.begin(), chart.x.end());
  double xhi = chart.x.empty() ? 1.0 : *std::max_element(chart.x.begin(), chart.x.end());
  bool logOk = chart.logX && xlo > 0 && xhi > xlo;
  std::string problem = axisProblem(xlo, xhi, logOk);
  if (!problem.empty())
    throw ToolError("cannot draw the chart: the values of " + (chart.xLabel.empty() ? "x" : chart.xLabel) +
                    " " + problem);
  f.logX = logOk;
  f.x = logOk ? logAxis(xlo, xhi) : linearAxis(xlo, xhi);
  return f;
}

// The labels of an axis's ticks, all written alike: as many decimals as the
// step needs, or all in exponent form where the numbers are very large or
// very small.
std::vector<std::string> tickLabels(const Axis& axis) {
  double largest = 0, step = 0;
  for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
    largest = std::max(largest, std::fabs(axis.ticks[i]));
    if (i > 0) {
      double d = axis.ticks[i] - axis.ticks[i - 1];
      step = step == 0 ? d : std::min(step, d);
    }
  }
  std::vector<std::string> labels;
  bool plain = largest == 0 || (largest >= 1e-3 && largest < 1e6 && (step == 0 || step >= 1e-6));
  int decimals = step > 0 ? std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9))) : 0;
  for (double t : axis.ticks) {
    if (!plain) {
      labels.push_back(formatNumber(t, tickDigits(axis)));
      continue;
    }
    // A step of 0.25 (from a log axis) needs one more decimal than its power of ten.
    double scaled = t * std::pow(10.0, decimals);
    int d = std::fabs(scaled - std::round(scaled)) > 1e-6 ? decimals + 1 : decimals;
    labels.push_back(formatFixed(t, std::min(d, kValueDigits)));
  }
  // Keep all alike: the widest decimals any label needed.
  std::size_t most = 0;
  for (const std::string& l : labels) {
    std::size_t dot = l.find('.');
    most = std::max(most, dot == std::string::npos ? 0 : l.size() - dot - 1);
  }
  if (plain)
    for (std::size_t i = 0; i < labels.size(); ++i)
      labels[i] = formatFixed(axis.ticks[i], static_cast<int>(most));
  return labels;
}

void drawXGrid(std::ostream& out, const Frame& f, const Panel& p, bool labels) {
  out << "<g stroke=\"#e4e4e4\" stroke-width=\"1\">\n";
  for (double t : f.x.ticks)
    out << "<line x1=\"" << num(f.px(t)) << "\" y1=\"" << num(p.top) << "\" x2=\"" << num(f.px(t))
        << "\" y2=\"" << num(p.top + p.height) << "\"/>\n";
  for (double t : p.y.ticks)
    out << "<line x1=\"" << num(kLeft) << "\" y1=\"" << num(p.py(t)) << "\" x2=\""
        << num(kLeft + kPlotWidth) << "\" y2=\"" << num(p.py(t)) << "\"/>\n";
  out << "</g>\n<g stroke=\"#333\" stroke-width=\"1\">\n";
  double bottom = p.top + p.height;
  for (double t : f.x.ticks)
    out << "<line x1=\"" << num(f.px(t)) << "\" y1=\"" << num(bottom) << "\" x2=\""
        << num(f.px(t)) << "\" y2=\"" << num(bottom + 6) << "\"/>\n";
  for (double t : p.y.ticks)
    out << "<line x1=\"" << num(kLeft - 6) << "\" y1=\"" << num(p.py(t)) << "\" x2=\"" << num(kLeft)
        << "\" y2=\"" << num(p.py(t)) << "\"/>\n";
  out << "</g>\n<g font-size=\"12\" fill=\"#222\">\n";
  std::vector<std::string> xl = tickLabels(f.x), yl = tickLabels(p.y);
  if (labels)
    for (std::size_t i = 0; i < f.x.ticks.size(); ++i)
      out << "<text x=\"" << num(f.px(f.x.ticks[i])) << "\" y=\"" << num(bottom + 22)
          << "\" text-anchor=\"middle\">" << xl[i] << "</text>\n";
  for (std::size_t i = 0; i < p.y.ticks.size(); ++i)
    out << "<text x=\"" << num(kLeft - 10) << "\" y=\"" << num(p.py(p.y.ticks[i]) + 4)
        << "\" text-anchor=\"end\">" << yl[i] << "</text>\n";
  out << "</g>\n";
  out << "<rect x=\"" << num(kLeft) << "\" y=\"" << num(p.top) << "\" width=\"" << num(kPlotWidth)
      << "\" height=\"" << num(p.height) << "\" fill=\"none\" stroke=\"#333\"/>\n";
}

// The bands over a panel, clamped to its frequency axis; the labels on the
// top panel only.
void drawBands(std::ostream& out, const Chart& chart, const Frame& f, const Panel& p, bool labels) {
  for (const Band& b : chart.bands) {
    double lo = std::min(b.from, b.to), hi = std::max(b.from, b.to);
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < f.x.low || lo > f.x.high) continue;
    if (f.logX && lo <= 0) continue;
    double x0 = f.px(std::max(lo, f.x.low)), x1 = f.px(std::min(hi, f.x.high));
    double width = std::max(x1 - x0, 2.0);
    out << "<rect x=\"" << num(x0) << "\" y=\"" << num(p.top) << "\" width=\"" << num(width)
        << "\" height=\"" << num(p.height) << "\" fill=\"#f0b400\" fill-opacity=\"0.16\"/>\n";
    bool right = x0 > kLeft + kPlotWidth / 2;  // the label reads inwards, clear of the legend
    if (labels)
      out << "<text x=\"" << num(right ? x0 + width - 4 : x0 + 4) << "\" y=\"" << num(p.top + 14)
          << "\" font-size=\"11\" fill=\"#7a5a00\" text-anchor=\"" << (right ? "end" : "start") << "\">"
          << escapeXml(b.label) << "</text>\n";
  }
}

// The names of a panel's series, for its axis label, as many as its side
// holds and then how many more.
std::string panelLabel(const Chart& chart, const Panel& p) {
  if (p.members.empty()) return chart.yLabel;
  std::size_t room = static_cast<std::size_t>(p.height / kLabelCharacterWidth);
  std::string label;
  for (std::size_t k = 0; k < p.members.size(); ++k) {
    std::string next = (label.empty() ? "" : ", ") + chart.series[p.members[k]].name;
    std::size_t rest = p.members.size() - k;
    std::string more = " and " + std::to_string(rest) + " more";
    bool lastOne = rest == 1;
    if (label.size() + next.size() + (lastOne ? 0 : more.size()) > room && !label.empty())
      return label + more;
    label += next;
  }
  return label;
}

void drawLabels(std::ostream& out, const Chart& chart, const Layout& layout) {
  out << "<text x=\"" << num(kLeft + kPlotWidth / 2) << "\" y=\"32\" font-size=\"18\" "
      << "text-anchor=\"middle\" fill=\"#111\">" << escapeXml(chart.title) << "</text>\n";
  double noteTop = chartBottom(layout) + 4;
  out << "<text x=\"" << num(kLeft + kPlotWidth / 2) << "\" y=\"" << num(chartBottom(layout) - 22)
      << "\" font-size=\"14\" text-anchor=\"middle\" fill=\"#222\">" << escapeXml(chart.xLabel)
      << "</text>\n";
  if (!layout.note.empty()) {
    out << "<g id=\"note\" font-size=\"12\" fill=\"#444\">\n";
    for (std::size_t k = 0; k < layout.note.size(); ++k)
      out << "<text x=\"" << num(kLeft) << "\" y=\"" << num(noteTop + kNoteLine * static_cast<double>(k))
          << "\">" << escapeXml(layout.note[k]) << "</text>\n";
    out << "</g>\n";
  }
  for (const Panel& p : layout.panels) {
    double cy = p.top + p.height / 2;
    out << "<text x=\"22\" y=\"" << num(cy) << "\" font-size=\"14\" text-anchor=\"middle\" "
        << "fill=\"#222\" transform=\"rotate(-90 22 " << num(cy) << ")\">"
        << escapeXml(panelLabel(chart, p)) << "</text>\n";
  }
}

// The stroke attributes of series i.
std::string strokeOf(std::size_t i) {
  std::string s = std::string("stroke=\"") + seriesColour(i) + "\"";
  const char* dash = kDashes[(i / kColourCount) % (sizeof kDashes / sizeof kDashes[0])];
  if (*dash) s += std::string(" stroke-dasharray=\"") + dash + "\"";
  return s;
}

// The points of a series worth drawing: within each pixel column of a run
// without gaps, the first, the lowest, the highest and the last, in their
// order.  Any point count draws as a path of a few points a column, which
// looks the same as all of them would.  -1 marks a gap.
std::vector<long> thinned(const Chart& chart, const Frame& f, const Series& s) {
  std::vector<long> kept;
  std::size_t n = std::min(s.values.size(), chart.x.size());
  bool open = false;  // a column is being gathered
  long column = 0;
  std::size_t first = 0, low = 0, high = 0, last = 0;
  auto flush = [&] {
    if (!open) return;
    std::size_t order[] = {first, low, high, last};
    std::sort(std::begin(order), std::end(order));
    for (std::size_t k : order)
      if (kept.empty() || kept.back() != static_cast<long>(k)) kept.push_back(static_cast<long>(k));
    open = false;
  };
  for (std::size_t k = 0; k < n; ++k) {
    double v = s.values[k];
    if (!std::isfinite(v)) {
      flush();
      if (!kept.empty() && kept.back() != -1) kept.push_back(-1);
      continue;
    }
    long c = static_cast<long>(std::floor(f.px(chart.x[k])));
    if (open && c == column) {
      if (v < s.values[low]) low = k;
      if (v > s.values[high]) high = k;
      last = k;
      continue;
    }
    flush();
    open = true;
    column = c;
    first = low = high = last = k;
  }
  flush();
  return kept;
}

void drawSeries(std::ostream& out, const Chart& chart, const Frame& f, const Panel& p,
                std::size_t i) {
  const Series& s = chart.series[i];
  std::string d;
  bool pen = false;  // false: the next point starts a new piece
  for (long k : thinned(chart, f, s)) {
    if (k < 0) {
      pen = false;
      continue;
    }
    std::size_t at = static_cast<std::size_t>(k);
    d += (pen ? " L" : (d.empty() ? "M" : " M")) + num(f.px(chart.x[at])) + "," + num(p.py(s.values[at]));
    pen = true;
  }
  out << "<path d=\"" << d << "\" fill=\"none\" " << strokeOf(i)
      << " stroke-width=\"2\" stroke-linejoin=\"round\" stroke-linecap=\"round\"><title>"
      << escapeXml(s.name) << "</title></path>\n";
  std::size_t n = std::min(s.values.size(), chart.x.size());
  if (n > kMarkerLimit) return;
  out << "<g fill=\"" << seriesColour(i) << "\">\n";
  for (std::size_t k = 0; k < n; ++k)
    if (std::isfinite(s.values[k]))
      out << "<circle cx=\"" << num(f.px(chart.x[k])) << "\" cy=\"" << num(p.py(s.values[k]))
          << "\" r=\"3\"/>\n";
  out << "</g>\n";
}

// Each panel's series named beside it.
void drawLegend(std::ostream& out, const Chart& chart, const Panel& p) {
  double x = kLeft + kPlotWidth + 18, y = p.top + 14;
  out << "<g font-size=\"13\" fill=\"#222\">\n";
  for (std::size_t i : p.members) {
    out << "<line x1=\"" << num(x) << "\" y1=\"" << num(y) << "\" x2=\"" << num(x + 28)
        << "\" y2=\"" << num(y) << "\" " << strokeOf(i) << " stroke-width=\"3\"/>\n";
    out << "<text x=\"" << num(x + 36) << "\" y=\"" << num(y + 4) << "\">"
        << escapeXml(chart.series[i].name) << "</text>\n";
    y += 22;
  }
  out << "</g>\n";
}

}  // namespace

namespace {

// [low, high] in order, a single value opened into a range around it.
void openRange(double& low, double& high) {
  if (high < low) std::swap(low, high);
  if (high - low <= std::fabs(high) * 1e-12) {  // one value: open a range around it
    double pad = low == 0 ? 1.0 : std::fabs(low) * 0.1;
    low -= pad;
    high += pad;
  }
}

}  // namespace

std::string axisProblem(double low, double high, bool log) {
  std::string range = "from " + formatNumber(low, 6) + " to " + formatNumber(high, 6);
  if (!std::isfinite(low) || !std::isfinite(high)) return range + " are not finite";
  if (log && (low <= 0 || high <= 0)) return range + " are not all above 0, as a log axis needs";
  double biggest = std::max(std::fabs(low), std::fabs(high));
  if (biggest > kAxisLimit)
    return range + " are too large to draw (an axis takes sizes up to " +
           formatNumber(kAxisLimit) + ")";
  if (log) {
    if (std::min(low, high) < kAxisResolution)
      return range + " are too small to draw (a log axis takes sizes from " +
             formatNumber(kAxisResolution) + ")";
    return {};
  }
  openRange(low, high);
  if (high - low < kAxisResolution)
    return range + " are too close together to draw (an axis needs them " +
           formatNumber(kAxisResolution) + " apart or more)";
  return {};
}

Axis linearAxis(double low, double high, int target) {
  if (!axisProblem(low, high).empty()) low = 0, high = 1;
  openRange(low, high);
  Step step = niceStep((high - low) / std::clamp(target, 1, kMaxTicks - 2));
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
  if (high < low) std::swap(low, high);
  if (high == low) low /= 2, high *= 2;  // one value: a range around it
  if (!axisProblem(low, high, true).empty()) low = 1, high = 10;
  Axis a;
  a.low = low;
  a.high = high;
  int d0 = static_cast<int>(std::floor(std::log10(low)));
  int d1 = static_cast<int>(std::ceil(std::log10(high)));
  const std::vector<double> few = {1, 2, 5}, decades = {1};
  const std::vector<double>& multiples = d1 - d0 <= 3 ? few : decades;
  // Over many decades every stride-th one, so that the labels stay apart.
  constexpr int kDecadeTicks = kMaxTicks / 2;
  int stride = std::max(1, (d1 - d0 + kDecadeTicks - 1) / kDecadeTicks);
  int firstDecade = d0 >= 0 ? (d0 + stride - 1) / stride * stride : -(-d0 / stride * stride);
  for (int d = firstDecade; d <= d1; d += stride)
    for (double m : multiples) {
      double t = m * std::pow(10.0, d);
      if (t >= low * (1 - 1e-12) && t <= high * (1 + 1e-12)) a.ticks.push_back(t);
    }
  if (a.ticks.size() < 3 && stride == 1) {  // a narrow range: round linear ticks inside it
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
  Layout layout = groupPanels(chart);
  layOut(chart, layout.panels);
  layout.note = noteLines(chart, layout.left);
  const std::vector<Panel>& panels = layout.panels;
  std::ostringstream out;
  std::string w = formatNumber(kWidth), h = formatNumber(pageHeight(layout));
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
      << "\" viewBox=\"0 0 " << w << " " << h << "\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (std::size_t k = 0; k < panels.size(); ++k) drawXGrid(out, f, panels[k], k + 1 == panels.size());
  for (std::size_t k = 0; k < panels.size(); ++k) drawBands(out, chart, f, panels[k], k == 0);
  drawLabels(out, chart, layout);
  for (const Panel& p : panels)
    for (std::size_t i : p.members) drawSeries(out, chart, f, p, i);
  for (const Panel& p : panels) drawLegend(out, chart, p);
  out << "</svg>\n";
  return out.str();
}

// Control bytes and bytes that are no UTF-8 (from a file's name) are no
// characters of an XML document: they are written as \xHH.
std::string escapeXml(const std::string& raw) {
  std::string out, text = printable(raw);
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

}  // namespace rfsym::tool
