// rfsym sens: each output's derivative and normalised sensitivity to each
// input, by central differences about the file's values, as a table, CSV or
// JSON, and a bar chart.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>

#include "names/names.h"
#include "commands/commands.h"
#include "commands/common.h"
#include "explain/explain.h"
#include "io/io.h"
#include "messages/messages.h"
#include "plot/plot.h"
#include "text/text.h"

namespace rfsym::tool {

std::vector<std::string> chosenSymbols(const SymbolSet& set, const std::vector<std::string>& names,
                                       const std::string& file, const char* what) {
  std::vector<std::string> chosen;
  for (const std::string& n : names)  // "L, theta" names L and theta
    if (!trim(n).empty()) chosen.push_back(trim(n));
  if (chosen.empty()) throw ToolError(std::string("give at least one symbol to ") + what, kExitUsage);
  std::vector<std::string> all;
  for (const Symbol& s : set.symbols())
    if (!s.name.empty()) all.push_back(s.name);
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const std::string& n = chosen[i];
    if (!set.has(n)) {
      std::string near = closestName(n, all, false);
      throw ToolError("no symbol '" + n + "' in '" + file + "'" +
                      (near.empty() ? "" : "; did you mean " + near + "?"));
    }
    if (std::find(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(i), n) !=
        chosen.begin() + static_cast<std::ptrdiff_t>(i))
      throw ToolError("'" + n + "' is named twice to " + what, kExitUsage);
  }
  return chosen;
}

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One output's derivative by one input; reason says why there is none.
struct Cell {
  double derivative = kNone;
  double normalized = kNone;
  std::string reason;  // empty where both are numbers
};

struct Sensitivities {
  std::vector<std::string> inputs, outputs;
  std::vector<double> x, step;  // each input's value and half its step as stored
  std::vector<double> y;        // each output's value
  std::vector<std::vector<Cell>> cells;  // [output][input]
};

void validate(const SensOptions& o) {
  if (!(std::isfinite(o.step) && o.step > 0 && o.step < 0.1))
    throw ToolError("--step must be above 0 and below 0.1 (a fraction of each input's value)",
                    kExitUsage);
  if (!o.plot.empty()) {
    std::string ext = std::filesystem::path(o.plot).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".png" && ext != ".svg")
      throw ToolError("--plot '" + o.plot + "': the chart is written as .svg or .png, by the file's extension",
                      kExitUsage);
  }
}

bool plotIsPng(const std::string& plot) {
  std::string ext = std::filesystem::path(plot).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

// The outputs' values as the set holds them now; NaN for one that is no
// finite number.
std::vector<double> outputValues(const SymbolSet& set, const std::vector<int>& positions) {
  std::vector<double> v;
  for (int p : positions) v.push_back(set.value(p));
  return v;
}

// Sets input to value; throws when the set cannot take even its own value.
Outcome setOrThrow(const SymbolSet& set, const std::string& name, double value,
                   const SensOptions& o) {
  Outcome r = set.setValue(name, value);
  if (!r.ok)
    throw ToolError("'" + name + "' cannot hold its own value " + formatNumber(value) + " " +
                    atFrequency(o.frequency) + ": " + describe(r.problem));
  return r;
}

Sensitivities measure(const SymbolSet& set, const SensOptions& o, std::ostream& err) {
  Sensitivities s;
  s.inputs = chosenSymbols(set, o.inputs, o.file, "differentiate by (--inputs)");
  s.outputs = chosenSymbols(set, o.outputs, o.file, "differentiate (--outputs)");
  Outcome nominal = set.recalculate();
  if (!nominal.ok)
    throw ToolError("the set does not recalculate " + atFrequency(o.frequency) + ": " +
                    describe(nominal.problem));
  std::vector<int> outputs;
  for (const std::string& n : s.outputs) outputs.push_back(set.position(n));
  // Every input holds its value as a number, so that a derivative holds the
  // other inputs where they are even when they are expressions of it.
  for (const std::string& n : s.inputs) {
    double v = set.value(set.position(n));
    if (!std::isfinite(v))
      throw ToolError("input '" + n + "' has no value to differentiate at " + atFrequency(o.frequency) +
                      " (it is " + notFiniteText(v) + ")");
    s.x.push_back(setOrThrow(set, n, v, o).value);
  }
  s.y = outputValues(set, outputs);
  s.cells.assign(s.outputs.size(), std::vector<Cell>(s.inputs.size()));
  for (std::size_t i = 0; i < s.inputs.size(); ++i) {
    const std::string& name = s.inputs[i];
    double x = s.x[i];
    double h = o.step * (x != 0 ? std::fabs(x) : 1.0);
    Outcome up = set.setValue(name, x + h);
    std::vector<double> yUp = up.ok ? outputValues(set, outputs) : std::vector<double>();
    Outcome down = set.setValue(name, x - h);
    std::vector<double> yDown = down.ok ? outputValues(set, outputs) : std::vector<double>();
    setOrThrow(set, name, x, o);
    // The step as the values went into the set.
    double dx = up.ok && down.ok ? up.value - down.value : 0.0;
    s.step.push_back(dx / 2);
    std::string failed;
    if (!up.ok || !down.ok) {
      const Outcome& bad = up.ok ? down : up;
      failed = "the set does not recalculate with " + name + "=" + formatNumber(up.ok ? x - h : x + h) + ": " +
               describe(bad.problem);
      message(err, Level::Warning, failed + " " + atFrequency(o.frequency) + "; no derivatives by " + name);
    }
    for (std::size_t j = 0; j < s.outputs.size(); ++j) {
      Cell& c = s.cells[j][i];
      if (!failed.empty()) {
        c.reason = failed;
        continue;
      }
      if (!std::isfinite(yUp[j]) || !std::isfinite(yDown[j]) || dx == 0) {
        c.reason = dx == 0 ? "the step of " + name + " vanished in the set's digits"
                           : s.outputs[j] + " is no number at a step of " + name;
        continue;
      }
      c.derivative = (yUp[j] - yDown[j]) / dx;
      if (std::isfinite(s.y[j]) && s.y[j] != 0)
        c.normalized = c.derivative * x / s.y[j];
      else
        c.reason = s.outputs[j] + " is " + (std::isfinite(s.y[j]) ? "0" : notFiniteText(s.y[j])) +
                   ": no relative change";
    }
  }
  return s;
}

std::string orDash(double v) { return std::isfinite(v) ? formatNumber(v) : "-"; }
std::string orEmpty(double v) { return std::isfinite(v) ? formatNumber(v) : ""; }

void printText(std::ostream& out, const SensOptions& o, const Sensitivities& s) {
  out << printable(o.file) << (o.frequency ? " at FREQ " + formatNumber(*o.frequency) : "")
      << ": central differences, step " << formatNumber(o.step) << " of each input\n";
  Table table;
  table.addColumn("output", Table::Align::Left);
  table.addColumn("input", Table::Align::Left);
  table.addColumn("derivative", Table::Align::Right);
  table.addColumn("normalised", Table::Align::Right);
  bool dash = false;
  for (std::size_t j = 0; j < s.outputs.size(); ++j)
    for (std::size_t i = 0; i < s.inputs.size(); ++i) {
      const Cell& c = s.cells[j][i];
      dash = dash || !std::isfinite(c.derivative) || !std::isfinite(c.normalized);
      table.addRow({s.outputs[j], s.inputs[i], orDash(c.derivative), orDash(c.normalized)});
    }
  table.print(out, "  ");
  if (dash) out << "  - : not computed (see --format json for why)\n";
}

void printCsv(std::ostream& out, const Sensitivities& s) {
  out << "output,input,input_value,output_value,derivative,normalized\n";
  for (std::size_t j = 0; j < s.outputs.size(); ++j)
    for (std::size_t i = 0; i < s.inputs.size(); ++i) {
      const Cell& c = s.cells[j][i];
      out << csvField(s.outputs[j]) << ',' << csvField(s.inputs[i]) << ',' << orEmpty(s.x[i]) << ','
          << orEmpty(s.y[j]) << ',' << orEmpty(c.derivative) << ',' << orEmpty(c.normalized) << '\n';
    }
}

void printJson(std::ostream& out, const SensOptions& o, const Sensitivities& s) {
  out << "{\"file\": " << jsonName(o.file) << ", \"frequency\": "
      << (o.frequency ? jsonNumber(*o.frequency) : "null") << ", \"step\": " << jsonNumber(o.step)
      << ",\n  \"inputs\": [";
  for (std::size_t i = 0; i < s.inputs.size(); ++i)
    out << (i ? ", " : "") << "{\"name\": " << jsonName(s.inputs[i]) << ", \"value\": " << jsonNumber(s.x[i])
        << ", \"step\": " << jsonNumber(s.step[i]) << "}";
  out << "],\n  \"outputs\": [";
  for (std::size_t j = 0; j < s.outputs.size(); ++j)
    out << (j ? ", " : "") << "{\"name\": " << jsonName(s.outputs[j]) << ", " << jsonValueFields(s.y[j]) << "}";
  out << "],\n  \"sensitivities\": [";
  bool first = true;
  for (std::size_t j = 0; j < s.outputs.size(); ++j)
    for (std::size_t i = 0; i < s.inputs.size(); ++i) {
      const Cell& c = s.cells[j][i];
      out << (first ? "\n    " : ",\n    ") << "{\"output\": " << jsonName(s.outputs[j])
          << ", \"input\": " << jsonName(s.inputs[i]) << ", \"derivative\": " << jsonNumber(c.derivative)
          << ", \"normalized\": " << jsonNumber(c.normalized);
      if (!c.reason.empty()) out << ", \"reason\": " << jsonString(c.reason);
      out << "}";
      first = false;
    }
  out << (first ? "]}\n" : "\n  ]}\n");
}

// ---- the bar chart ------------------------------------------------------------

// The normalised sensitivities as bars: a group per input, a bar per
// output in the tool's series colours, on the axis the line charts use.
// A value that is no number has no bar.
std::string barChartSvg(const SensOptions& o, const Sensitivities& s) {
  constexpr double kWidth = 720, kHeight = 420, kLeft = 80, kRight = 150, kTop = 40, kBottom = 60;
  double low = 0, high = 0;
  for (const auto& row : s.cells)
    for (const Cell& c : row)
      if (std::isfinite(c.normalized)) low = std::min(low, c.normalized), high = std::max(high, c.normalized);
  if (!axisProblem(low, high).empty()) low = 0, high = 1;
  Axis axis = linearAxis(low, high);
  double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  auto yOf = [&](double v) { return kTop + plotH * (axis.high - v) / (axis.high - axis.low); };
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    formatNumber(kWidth) + "\" height=\"" + formatNumber(kHeight) + "\" viewBox=\"0 0 " +
                    formatNumber(kWidth) + " " + formatNumber(kHeight) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  std::string title = std::filesystem::path(o.file).filename().string() +
                      (o.frequency ? ", FREQ " + formatNumber(*o.frequency, 6) : "") + ": normalised sensitivity";
  svg += "<text x=\"" + formatNumber(kWidth / 2) + "\" y=\"22\" text-anchor=\"middle\" font-size=\"14\">" +
         escapeXml(title) + "</text>\n";
  for (double t : axis.ticks) {
    std::string y = formatFixed(yOf(t), 2);
    svg += "<line x1=\"" + formatNumber(kLeft) + "\" x2=\"" + formatNumber(kLeft + plotW) + "\" y1=\"" + y +
           "\" y2=\"" + y + "\" stroke=\"#dddddd\"/>\n<text x=\"" + formatNumber(kLeft - 6) + "\" y=\"" + y +
           "\" dy=\"4\" text-anchor=\"end\">" + escapeXml(formatNumber(t, 6)) + "</text>\n";
  }
  std::string zero = formatFixed(yOf(std::clamp(0.0, axis.low, axis.high)), 2);
  svg += "<line x1=\"" + formatNumber(kLeft) + "\" x2=\"" + formatNumber(kLeft + plotW) + "\" y1=\"" + zero +
         "\" y2=\"" + zero + "\" stroke=\"black\"/>\n";
  std::size_t groups = s.inputs.size(), bars = std::max<std::size_t>(s.outputs.size(), 1);
  double groupW = plotW / static_cast<double>(groups), barW = groupW * 0.8 / static_cast<double>(bars);
  for (std::size_t i = 0; i < groups; ++i) {
    double x0 = kLeft + groupW * static_cast<double>(i) + groupW * 0.1;
    for (std::size_t j = 0; j < s.outputs.size(); ++j) {
      double v = s.cells[j][i].normalized;
      if (!std::isfinite(v)) continue;
      double y1 = yOf(std::max(v, 0.0)), y2 = yOf(std::min(v, 0.0));
      svg += "<rect class=\"bar\" x=\"" + formatFixed(x0 + barW * static_cast<double>(j), 2) + "\" y=\"" +
             formatFixed(y1, 2) + "\" width=\"" + formatFixed(barW, 2) + "\" height=\"" +
             formatFixed(std::max(y2 - y1, 0.5), 2) + "\" fill=\"" + seriesColour(j) + "\"><title>" +
             escapeXml(s.outputs[j] + " by " + s.inputs[i] + ": " + formatNumber(v, 6)) + "</title></rect>\n";
    }
    svg += "<text x=\"" + formatFixed(x0 + groupW * 0.4, 2) + "\" y=\"" + formatNumber(kTop + plotH + 18) +
           "\" text-anchor=\"middle\">" + escapeXml(s.inputs[i]) + "</text>\n";
  }
  svg += "<text x=\"" + formatNumber(kLeft + plotW / 2) + "\" y=\"" + formatNumber(kHeight - 16) +
         "\" text-anchor=\"middle\">input</text>\n<text transform=\"translate(18 " +
         formatNumber(kTop + plotH / 2) + ") rotate(-90)\" text-anchor=\"middle\">(dy/y)/(dx/x)</text>\n";
  for (std::size_t j = 0; j < s.outputs.size(); ++j) {
    double y = kTop + 10 + 20 * static_cast<double>(j);
    svg += "<rect x=\"" + formatNumber(kWidth - kRight + 20) + "\" y=\"" + formatNumber(y - 10) +
           "\" width=\"12\" height=\"12\" fill=\"" + seriesColour(j) + "\"/>\n<text x=\"" +
           formatNumber(kWidth - kRight + 38) + "\" y=\"" + formatNumber(y) + "\">" + escapeXml(s.outputs[j]) +
           "</text>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace

int runSens(const SensOptions& options, std::ostream& out, std::ostream& err) {
  validate(options);
  if (!options.plot.empty()) requireWritableTarget(options.plot);  // before the work, not after
  applyFrequency(options.frequency);
  requireReadableSize(options.file);
  SymbolSet set = openExisting(options.file);
  reportRead(err, set, options.file, false);
  Sensitivities s = measure(set, options, err);
  if (!options.plot.empty()) {
    std::string svg = barChartSvg(options, s);
    saveFile(options.plot, plotIsPng(options.plot) ? renderPng(svg) : svg);
  }
  if (options.format == "json")
    printJson(out, options, s);
  else if (options.format == "csv")
    printCsv(out, s);
  else
    printText(out, options, s);
  for (const auto& row : s.cells)
    for (const Cell& c : row)
      if (!std::isfinite(c.derivative)) return kExitFailed;
  return kExitOk;
}

}  // namespace rfsym::tool
