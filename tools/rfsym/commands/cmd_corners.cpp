// rfsym corners: every combination of the ends of some symbols' ranges, and
// each output's lowest and highest value with the corner that gives it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "commands/commands.h"
#include "commands/common.h"
#include "explain/explain.h"
#include "io/io.h"
#include "messages/messages.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

// The most varied symbols the command runs at all, whatever --max-inputs
// says: 2^24 corners are far more than anyone waits for.
constexpr int kInputsLimit = 24;

struct Range {
  std::string name;
  double low = 0.0, high = 0.0;
};

// NAME=LOW:HIGH, LOW below HIGH.
Range parseRange(const std::string& text) {
  std::size_t eq = text.find('=');
  std::size_t colon = eq == std::string::npos ? std::string::npos : text.find(':', eq + 1);
  if (colon == std::string::npos)
    throw ToolError("--vary '" + printable(text) + "': give NAME=LOW:HIGH", kExitUsage);
  Range r{trim(text.substr(0, eq)), 0.0, 0.0};
  auto low = parseNumber(trim(text.substr(eq + 1, colon - eq - 1)));
  auto high = parseNumber(trim(text.substr(colon + 1)));
  if (r.name.empty() || !low || !high)
    throw ToolError("--vary '" + printable(text) + "': give NAME=LOW:HIGH with two numbers", kExitUsage);
  if (!(*low < *high))
    throw ToolError("--vary '" + printable(text) + "': LOW must be below HIGH", kExitUsage);
  r.low = *low;
  r.high = *high;
  return r;
}

// One output's extreme: the corner giving it, or none where a corner gave no
// number for it (the extreme is then not known).
struct Extreme {
  double value = std::numeric_limits<double>::quiet_NaN();
  long corner = -1;
  std::string reason;
};

struct Run {
  std::vector<Range> vary;
  std::vector<std::string> outputs;
  long corners = 0;
  std::vector<std::pair<long, std::string>> failed;  // corner, why
  std::vector<Extreme> low, high;  // per output
};

// The value of varied symbol j at corner c: the first symbol is the slowest
// to change, so corner 0 is every low end and the last every high end.
double endAt(const Run& r, long c, std::size_t j) {
  std::size_t k = r.vary.size();
  bool high = (c >> (k - 1 - j)) & 1;
  return high ? r.vary[j].high : r.vary[j].low;
}

std::string cornerText(const Run& r, long c) {
  std::string text;
  for (std::size_t j = 0; j < r.vary.size(); ++j)
    text += (j ? " " : "") + r.vary[j].name + "=" + formatNumber(endAt(r, c, j));
  return text;
}

std::string cornerJson(const Run& r, long c) {
  if (c < 0) return "null";
  std::string json = "{";
  for (std::size_t j = 0; j < r.vary.size(); ++j)
    json += (j ? ", " : "") + jsonName(r.vary[j].name) + ": " + jsonNumber(endAt(r, c, j));
  return json + "}";
}

// Sets the corner's values in list order; a refusal may come from the
// values of the last corner still standing in the others, so a refused
// corner is tried once more from the file's definitions.
Outcome applyCorner(const SymbolSet& set, const Run& r, long c, const std::vector<std::size_t>& order,
                    const std::vector<std::string>& nominal) {
  auto apply = [&] {
    Outcome last;
    for (std::size_t j : order) {
      last = set.setValue(r.vary[j].name, endAt(r, c, j));
      if (!last.ok) return last;
    }
    return last;
  };
  Outcome o = apply();
  if (o.ok) return o;
  for (std::size_t j = 0; j < r.vary.size(); ++j) set.define(r.vary[j].name + "=" + nominal[j]);
  return apply();
}

Run runCornersOf(const SymbolSet& set, const CornersOptions& o, std::ostream& err) {
  Run r;
  std::vector<std::string> names;
  for (const std::string& text : o.vary) {
    if (trim(text).empty()) continue;
    r.vary.push_back(parseRange(text));
    names.push_back(r.vary.back().name);
  }
  chosenSymbols(set, names, o.file, "vary (--vary)");
  r.outputs = chosenSymbols(set, o.outputs, o.file, "find the worst cases of (--outputs)");
  int k = static_cast<int>(r.vary.size());
  if (k > o.maxInputs || k > kInputsLimit)
    throw ToolError(std::to_string(k) + " varied symbols make 2^" + std::to_string(k) +
                        " corners, above --max-inputs " + std::to_string(std::min(o.maxInputs, kInputsLimit)) +
                        (k > kInputsLimit ? " (the most the command runs)" : "; raise --max-inputs to run them"),
                    kExitUsage);
  Outcome start = set.recalculate();
  if (!start.ok)
    throw ToolError("the set does not recalculate " + atFrequency(o.frequency) + ": " + describe(start.problem));
  std::vector<std::string> nominal;
  for (const Range& v : r.vary) nominal.push_back(set.expression(v.name));
  std::vector<std::size_t> order(r.vary.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return set.position(r.vary[a].name) < set.position(r.vary[b].name);
  });
  std::vector<int> outputs;
  for (const std::string& n : r.outputs) outputs.push_back(set.position(n));
  r.corners = 1L << k;
  r.low.assign(r.outputs.size(), {});
  r.high.assign(r.outputs.size(), {});
  std::vector<bool> unknown(r.outputs.size(), false);
  for (long c = 0; c < r.corners; ++c) {
    Outcome o2 = applyCorner(set, r, c, order, nominal);
    if (!o2.ok) {
      std::string why = "the set does not recalculate: " + describe(o2.problem);
      r.failed.push_back({c, why});
      message(err, Level::Warning, "corner " + cornerText(r, c) + " " + atFrequency(o.frequency) + ": " + why);
    }
    for (std::size_t j = 0; j < outputs.size(); ++j) {
      if (unknown[j]) continue;
      double v = o2.ok ? set.value(outputs[j]) : std::numeric_limits<double>::quiet_NaN();
      if (!std::isfinite(v)) {
        unknown[j] = true;
        std::string why = "not known: at corner " + cornerText(r, c) + ", " + r.outputs[j] +
                          (o2.ok ? " is " + notFiniteText(v) : " was not computed");
        r.low[j] = r.high[j] = Extreme{std::numeric_limits<double>::quiet_NaN(), -1, why};
        continue;
      }
      if (r.low[j].corner < 0 || v < r.low[j].value) r.low[j] = Extreme{v, c, {}};
      if (r.high[j].corner < 0 || v > r.high[j].value) r.high[j] = Extreme{v, c, {}};
    }
  }
  return r;
}

void printText(std::ostream& out, const CornersOptions& o, const Run& r) {
  out << printable(o.file) << (o.frequency ? " at FREQ " + formatNumber(*o.frequency) : "") << ": "
      << r.corners << " corners of";
  for (const Range& v : r.vary)
    out << ' ' << v.name << '=' << formatNumber(v.low) << ':' << formatNumber(v.high);
  out << '\n';
  Table table;
  table.addColumn("output", Table::Align::Left);
  table.addColumn("case", Table::Align::Left);
  table.addColumn("value", Table::Align::Right);
  table.addColumn("corner", Table::Align::Left);
  for (std::size_t j = 0; j < r.outputs.size(); ++j)
    for (const auto& [name, e] : {std::pair<const char*, const Extreme&>{"min", r.low[j]}, {"max", r.high[j]}})
      table.addRow({r.outputs[j], name, e.corner < 0 ? "-" : formatNumber(e.value),
                    e.corner < 0 ? e.reason : cornerText(r, e.corner)});
  table.print(out, "  ");
}

void printCsv(std::ostream& out, const Run& r) {
  out << "output,case,value";
  for (const Range& v : r.vary) out << ',' << csvField(v.name);
  out << '\n';
  for (std::size_t j = 0; j < r.outputs.size(); ++j)
    for (const auto& [name, e] : {std::pair<const char*, const Extreme&>{"min", r.low[j]}, {"max", r.high[j]}}) {
      out << csvField(r.outputs[j]) << ',' << name << ',' << (e.corner < 0 ? "" : formatNumber(e.value));
      for (std::size_t k = 0; k < r.vary.size(); ++k)
        out << ',' << (e.corner < 0 ? "" : formatNumber(endAt(r, e.corner, k)));
      out << '\n';
    }
}

void printJson(std::ostream& out, const CornersOptions& o, const Run& r) {
  out << "{\"file\": " << jsonName(o.file) << ", \"frequency\": "
      << (o.frequency ? jsonNumber(*o.frequency) : "null") << ", \"corners\": " << r.corners << ",\n  \"vary\": [";
  for (std::size_t j = 0; j < r.vary.size(); ++j)
    out << (j ? ", " : "") << "{\"name\": " << jsonName(r.vary[j].name) << ", \"low\": " << jsonNumber(r.vary[j].low)
        << ", \"high\": " << jsonNumber(r.vary[j].high) << "}";
  out << "],\n  \"failed\": [";
  for (std::size_t i = 0; i < r.failed.size(); ++i)
    out << (i ? ", " : "") << "{\"corner\": " << cornerJson(r, r.failed[i].first)
        << ", \"reason\": " << jsonString(r.failed[i].second) << "}";
  out << "],\n  \"worst\": [";
  bool first = true;
  for (std::size_t j = 0; j < r.outputs.size(); ++j)
    for (const auto& [name, e] : {std::pair<const char*, const Extreme&>{"min", r.low[j]}, {"max", r.high[j]}}) {
      out << (first ? "\n    " : ",\n    ") << "{\"output\": " << jsonName(r.outputs[j]) << ", \"case\": \""
          << name << "\", " << (e.corner < 0 ? jsonValueFields(e.value, e.reason) : jsonValueFields(e.value))
          << ", \"corner\": " << cornerJson(r, e.corner) << "}";
      first = false;
    }
  out << (first ? "]}\n" : "\n  ]}\n");
}

}  // namespace

int runCorners(const CornersOptions& options, std::ostream& out, std::ostream& err) {
  if (options.maxInputs < 1) throw ToolError("--max-inputs must be 1 or more", kExitUsage);
  applyFrequency(options.frequency);
  requireReadableSize(options.file);
  SymbolSet set = openExisting(options.file);
  reportRead(err, set, options.file, false);
  Run r = runCornersOf(set, options, err);
  if (options.format == "json")
    printJson(out, options, r);
  else if (options.format == "csv")
    printCsv(out, r);
  else
    printText(out, options, r);
  for (const Extreme& e : r.low)
    if (e.corner < 0) return kExitFailed;
  return kExitOk;
}

}  // namespace rfsym::tool
