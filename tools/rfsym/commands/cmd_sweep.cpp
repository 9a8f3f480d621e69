// rfsym sweep: the chosen symbols recalculated over a range of frequencies,
// and over the values of swept parameters, as a table, as CSV, JSON or a
// chart.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <utility>

#include <unistd.h>

#include "names/names.h"
#include "commands/commands.h"
#include "commands/common.h"
#include "messages/messages.h"
#include "explain/explain.h"
#include "io/io.h"
#include "plot/plot.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

// The values of the chosen symbols at one frequency.  Where the set does
// not recalculate, the symbols before the one that failed have their values
// and that one and every later one has none.
struct Point {
  double frequency = 0.0;
  std::vector<double> values;
  std::vector<bool> computed;  // per value: false where it has none
};

// A problem met during the sweep, reported once with where it first showed.
struct Sighting {
  Problem problem;
  bool failure = false;
  double first = 0.0;
  int count = 0;
  std::string with;  // the parameters' values where it first showed, "W=1.5"
};

void note(std::vector<Sighting>& seen, const Outcome& o, double frequency, const std::string& with) {
  if (o.problem.code == 0) return;
  for (Sighting& s : seen)
    if (s.problem.code == o.problem.code && s.problem.message == o.problem.message &&
        s.problem.symbol == o.problem.symbol && s.failure == !o.ok) {
      ++s.count;
      return;
    }
  seen.push_back(Sighting{o.problem, !o.ok, frequency, 1, with});
}

// The file's lines, for the places; a file too large to read names no line.
std::vector<FileLine> linesForPlaces(const std::string& file) {
  try {
    return readSymbolFileLines(file);
  } catch (const ToolError&) {
    return {};
  }
}

void report(std::ostream& err, const std::vector<Sighting>& seen, const std::string& file,
            const std::vector<FileLine>& lines, bool strict) {
  for (const Sighting& s : seen) {
    std::string where = "at FREQ " + formatNumber(s.first);
    if (!s.with.empty()) where += " with " + s.with;
    if (s.count > 1)
      where += " and " + std::to_string(s.count - 1) + (s.count == 2 ? " more point" : " more points");
    if (s.failure) where += ", the set does not recalculate: no values from this symbol on";
    PlacedProblem at = placeOfSymbol(s.problem, lines);
    if (!at.where.empty()) where += ", " + at.where;
    reportProblem(err, strict, s.problem, where, at.text, at.offset, {file, at.line, at.column});
  }
}

// Hertz in one of the units --unit and --model-unit convert between; 0 for
// another text.
double hertzIn(const std::string& unit) {
  static const std::pair<const char*, double> kUnits[] = {
      {"hz", 1.0}, {"khz", 1e3}, {"mhz", 1e6}, {"ghz", 1e9}, {"thz", 1e12}};
  std::string lower = unit;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [name, hertz] : kUnits)
    if (lower == name) return hertz;
  return 0.0;
}

// What a frequency of the sweep is multiplied by to be the model's FREQ().
double modelScale(const SweepOptions& o) {
  if (o.modelUnit.empty() || o.unit.empty()) return 1.0;
  return hertzIn(o.unit) / hertzIn(o.modelUnit);
}

// --unit names the range's unit, but nothing converts it.
bool unitIsLabel(const SweepOptions& o) { return !o.unit.empty() && o.modelUnit.empty(); }

constexpr const char* kLabelOnly = "labels only: give --model-unit to convert";

// Where a symbol's table is held at an end row: FREQTAB interpolates inside
// the table's rows and holds the first or the last row beyond them.
struct TableUse {
  std::string symbol;
  int table = 0;
  double first = 0.0, last = 0.0;  // the table's rows, in the model's unit
};

struct Held {
  std::string symbol;
  int table = 0;
  bool above = false;   // beyond the last row, else before the first
  double edge = 0.0;    // that row's frequency, in the sweep's unit
  double from = 0.0, to = 0.0;  // the first and last point held, in the sweep's unit
  int count = 0;
};

// The tables the symbols read with a literal number, FREQTAB(n) or
// FREQTAB(n,c), with their rows' range; a table that cannot be read (its
// read warns already) is left out.
std::vector<TableUse> tableUses(const SymbolSet& set) {
  std::vector<TableUse> uses;
  std::vector<std::pair<int, std::optional<std::pair<double, double>>>> ranges;
  for (const Symbol& s : set.symbols()) {
    std::string text = s.expression.substr(0, s.expression.find(';'));
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<int> seen;
    for (std::size_t at = text.find("FREQTAB("); at != std::string::npos; at = text.find("FREQTAB(", at + 1)) {
      bool named = at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
      std::size_t d = at + 8, end = d;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      if (named || end == d || end - d > 6 || end >= text.size() || (text[end] != ',' && text[end] != ')'))
        continue;
      int n = std::stoi(text.substr(d, end - d));
      if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
      seen.push_back(n);
      auto r = std::find_if(ranges.begin(), ranges.end(), [n](const auto& e) { return e.first == n; });
      if (r == ranges.end()) r = ranges.insert(ranges.end(), {n, set.tableRange(n)});
      if (r->second) uses.push_back({s.name, n, r->second->first, r->second->second});
    }
  }
  return uses;
}

void noteHeld(std::vector<Held>& held, const std::vector<TableUse>& uses, double shown, double model,
              double scale) {
  for (const TableUse& u : uses) {
    bool above = model > u.last, below = model < u.first;
    if (!above && !below) continue;
    auto h = std::find_if(held.begin(), held.end(), [&](const Held& x) {
      return x.symbol == u.symbol && x.table == u.table && x.above == above;
    });
    if (h == held.end()) {
      held.push_back({u.symbol, u.table, above, (above ? u.last : u.first) / scale, shown, shown, 0});
      h = held.end() - 1;
    }
    h->from = std::min(h->from, shown);
    h->to = std::max(h->to, shown);
    ++h->count;
  }
}

void reportHeld(std::ostream& err, const std::vector<Held>& held, const std::string& file,
                const std::vector<FileLine>& lines, bool strict) {
  for (const Held& h : held) {
    Problem named;
    named.symbol = h.symbol;
    PlacedProblem at = placeOfSymbol(named, lines);
    std::string where = at.where;
    if (where.empty()) where = "symbol '" + h.symbol + "'";
    message(err, strict ? Level::Error : Level::Warning,
            where + ": table " + std::to_string(h.table) + (h.above ? " ends" : " begins") + " at FREQ " +
                formatNumber(h.edge) + "; its " + (h.above ? "last" : "first") + " row is held " +
                (h.from == h.to ? "at FREQ " + formatNumber(h.from)
                                : "from FREQ " + formatNumber(h.from) + " to " + formatNumber(h.to)) +
                " (" + std::to_string(h.count) + (h.count == 1 ? " point)" : " points)"),
            {file, at.line, 1});
  }
}

// A chosen symbol's values that are no number although the library gave no
// error: the first frequency and how many points.
struct NotFinite {
  double first = 0.0;
  double value = 0.0;  // the first such value
  int count = 0;
};

void noteNotFinite(std::vector<NotFinite>& notFinite, const std::vector<std::vector<int>>& uses,
                   const std::vector<int>& positions, const Point& p, std::vector<double>& byPosition) {
  bool any = false;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    double v = p.computed[i] ? p.values[i] : 0.0;  // a value not computed is told as such
    if (positions[i] >= 0) byPosition[static_cast<std::size_t>(positions[i])] = v;
    any = any || !std::isfinite(v);
  }
  if (!any) return;
  for (int k : whereNotFiniteArises(uses, positions, byPosition)) {
    auto i = static_cast<std::size_t>(k);
    NotFinite& n = notFinite[i];
    if (n.count++ == 0) {
      n.first = p.frequency;
      n.value = p.values[i];
    }
  }
}

bool reportNotFinite(std::ostream& err, const std::vector<NotFinite>& notFinite,
                     const std::vector<std::string>& names, const std::string& file, bool strict) {
  bool any = false;
  std::vector<FileLine> lines;
  for (std::size_t i = 0; i < notFinite.size(); ++i) {
    const NotFinite& n = notFinite[i];
    if (n.count == 0) continue;
    if (!any) lines = linesForPlaces(file);
    any = true;
    Problem named;
    named.symbol = names[i];
    PlacedProblem at = placeOfSymbol(named, lines);
    std::string where = at.where;
    if (where.empty()) where = "symbol '" + names[i] + "'";
    std::string points = n.count == 1 ? "" : n.count == 2 ? " and 1 more point" : " and " + std::to_string(n.count - 1) + " more points";
    message(err, strict ? Level::Error : Level::Warning,
            where + ": the value is " + notFiniteText(n.value) + " at FREQ " + formatNumber(n.first) + points +
                ", and the library gave no error",
            {file, at.line, 1});
  }
  return any;
}

// The chart's file must say what it holds: .svg or .png, nothing else.
bool plotIsPng(const std::string& plot) {
  std::string ext = std::filesystem::path(plot).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return true;
  if (ext == ".svg") return false;
  throw ToolError("--plot '" + plot + "': the chart is written as .svg or .png, by the file's extension",
                  kExitUsage);
}


// A table (for its column widths) and a chart keep every value of the
// sweep; two million of them stay well inside memory, and are far more than
// a chart can show.  CSV alone is written point by point and keeps none.
constexpr unsigned long long kMaxKeptValues = 2000000;

void validate(const SweepOptions& o) {
  if (o.points < 1) throw ToolError("--points must be 1 or more", kExitUsage);
  if (o.log && (o.from <= 0 || o.to <= 0))
    throw ToolError("--log needs frequencies above 0", kExitUsage);
  if (o.digits < 1 || o.digits > 17) throw ToolError("--digits must be 1 to 17", kExitUsage);
  if (!o.modelUnit.empty()) {
    if (hertzIn(o.modelUnit) == 0)
      throw ToolError("--model-unit '" + o.modelUnit + "': give Hz, kHz, MHz, GHz or THz", kExitUsage);
    if (!o.unit.empty() && hertzIn(o.unit) == 0)
      throw ToolError("--unit '" + o.unit + "' cannot be converted to --model-unit " + o.modelUnit +
                          ": give Hz, kHz, MHz, GHz or THz",
                      kExitUsage);
  }
  if (!std::isfinite(o.from) || !std::isfinite(o.to))
    throw ToolError("--from and --to must be finite numbers", kExitUsage);
  if (o.plot.empty()) return;
  // The chart's frequency axis, refused before the work rather than after.
  double low = std::min(o.from, o.to), high = std::max(o.from, o.to);
  std::string problem = axisProblem(low, high, o.log && low < high);
  if (!problem.empty())
    throw ToolError("--plot: the frequencies " + problem + "; sweep without --plot", kExitUsage);
}

// A parameter of the sweep: a symbol that holds a number, and the values it
// takes, evenly spaced from the first to the last.
struct SweptParameter {
  std::string text;  // as given, for messages
  std::string name;
  std::vector<double> values;
};

// Values per parameter, and combinations of them all, at most.
constexpr int kMaxParameterValues = 100000;
constexpr long long kMaxCombinations = 1000000;

[[noreturn]] void refuseParameter(const std::string& text, const std::string& why) {
  throw ToolError("-p '" + text + "': " + why, kExitUsage);
}

// Whether the symbol's expression, up to its comment, is one number.
bool holdsNumber(const std::string& expression) {
  return parseNumber(trim(expression.substr(0, expression.find(';')))).has_value();
}

SweptParameter parseSwept(const SymbolSet& set, const std::string& file, const std::string& text) {
  std::size_t eq = text.find('=');
  if (eq == std::string::npos) refuseParameter(text, "give NAME=FROM:TO:COUNT");
  SweptParameter p{text, trim(text.substr(0, eq)), {}};
  std::string range = text.substr(eq + 1);
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    std::size_t colon = range.find(':', at);
    parts.push_back(trim(range.substr(at, colon == std::string::npos ? std::string::npos : colon - at)));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  if (p.name.empty()) refuseParameter(text, "give NAME=FROM:TO:COUNT");
  if (!set.has(p.name)) {
    std::vector<std::string> all;
    for (const Symbol& s : set.symbols())
      if (!s.name.empty()) all.push_back(s.name);
    std::string near = closestName(p.name, all, false);
    refuseParameter(text, "no symbol '" + p.name + "' in '" + file + "'" +
                              (near.empty() ? "" : "; did you mean " + near + "?"));
  }
  std::string expression = set.expression(p.name);
  if (!holdsNumber(expression))
    refuseParameter(text, "'" + p.name + "' is not a number but " +
                              trim(expression.substr(0, expression.find(';'))) +
                              "; only a symbol that holds a number can be swept");
  if (parts.size() != 3) refuseParameter(text, "give the range as FROM:TO:COUNT, e.g. " + p.name + "=1:3:5");
  std::optional<double> from = parseNumber(parts[0]), to = parseNumber(parts[1]);
  for (const auto& [value, part] : {std::pair{from, parts[0]}, std::pair{to, parts[1]}})
    if (!value) refuseParameter(text, "'" + part + "' is not a finite number");
  std::optional<int> count = parseInt(parts[2]);
  if (!count || *count < 1 || *count > kMaxParameterValues)
    refuseParameter(text, "COUNT '" + parts[2] + "' must be a whole number from 1 to " +
                              std::to_string(kMaxParameterValues));
  if (*count == 1 && *from != *to)
    refuseParameter(text, "one value cannot run from " + parts[0] + " to " + parts[1] + "; give COUNT 2 or more");
  for (int i = 0; i < *count; ++i) p.values.push_back(sweepFrequency(*from, *to, *count, false, i));
  return p;
}

std::vector<SweptParameter> sweptParameters(const SymbolSet& set, const SweepOptions& o) {
  std::vector<SweptParameter> swept;
  long long combinations = 1;
  for (const std::string& text : o.parameters) {
    SweptParameter p = parseSwept(set, o.file, text);
    for (const SweptParameter& q : swept)
      if (q.name == p.name) refuseParameter(text, "'" + p.name + "' is swept already by -p '" + q.text + "'");
    combinations *= static_cast<long long>(p.values.size());
    if (combinations > kMaxCombinations)
      refuseParameter(text, "the parameters make more than " + std::to_string(kMaxCombinations) +
                                " combinations");
    swept.push_back(std::move(p));
  }
  return swept;
}

// The combinations of the parameters' values, the first parameter varying
// slowest: combination c holds value index(c, j) of parameter j.
class Combinations {
 public:
  explicit Combinations(const std::vector<SweptParameter>& swept) : swept_(swept) {
    for (const SweptParameter& p : swept) count_ *= static_cast<long long>(p.values.size());
  }
  long long count() const { return count_; }
  double value(long long c, std::size_t j) const {
    for (std::size_t k = swept_.size(); k-- > j + 1;) c /= static_cast<long long>(swept_[k].values.size());
    return swept_[j].values[static_cast<std::size_t>(c % static_cast<long long>(swept_[j].values.size()))];
  }
  // "W=1.5,h=2"; empty without parameters.
  std::string label(long long c) const {
    std::string text;
    for (std::size_t j = 0; j < swept_.size(); ++j)
      text += (j ? "," : "") + swept_[j].name + "=" + formatNumber(value(c, j));
    return text;
  }
  const std::vector<SweptParameter>& parameters() const { return swept_; }

 private:
  const std::vector<SweptParameter>& swept_;
  long long count_ = 1;
};

// The symbols to sweep: those named, which must exist, or every symbol.
std::vector<std::string> chosenNames(const SymbolSet& set, const SweepOptions& o) {
  std::vector<std::string> names;
  for (const std::string& n : o.symbols)  // "erf, eff" names erf and eff
    if (!trim(n).empty()) names.push_back(trim(n));
  std::vector<std::string> all;
  for (const Symbol& s : set.symbols())
    if (!s.name.empty()) all.push_back(s.name);
  if (names.empty()) names = all;
  for (const std::string& n : names)
    if (!set.has(n)) {
      std::string near = closestName(n, all, false);
      throw ToolError("no symbol '" + n + "' in '" + o.file + "'" +
                      (near.empty() ? "" : "; did you mean " + near + "?"));
    }
  if (names.empty()) throw ToolError("'" + o.file + "' holds no symbols to sweep");
  return names;
}

// The values at f, the sweep's frequency; the model sees f*scale.
Point measure(const SymbolSet& set, const std::vector<int>& positions, double f, double scale,
              std::vector<Sighting>& seen, const std::string& with) {
  useFrequency(f * scale);
  Outcome o = set.recalculate();
  note(seen, o, f, with);
  // A recalculation runs in list order and stops at the symbol that fails.
  int failedAt = o.ok ? std::numeric_limits<int>::max() : o.problem.symbol.empty() ? 0 : set.position(o.problem.symbol);
  if (failedAt < 0) failedAt = 0;
  Point p{f, {}, {}};
  std::vector<double> all = set.values();
  for (int position : positions) {
    bool computed = position < failedAt;
    p.values.push_back(computed ? all[static_cast<std::size_t>(position)] : NAN);
    p.computed.push_back(computed);
  }
  return p;
}

std::string frequencyHeading(const SweepOptions& o) {
  const std::string& unit = o.unit.empty() ? o.modelUnit : o.unit;
  return unit.empty() ? "FREQ" : "FREQ (" + unit + ")";
}

void printTable(std::ostream& out, const SweepOptions& o, const std::vector<std::string>& names,
                const std::vector<Point>& points) {
  if (unitIsLabel(o)) out << "FREQ in " << o.unit << ": " << kLabelOnly << '\n';
  Table table;
  table.addColumn(frequencyHeading(o), Table::Align::Right);
  for (const std::string& n : names) table.addColumn(n, Table::Align::Right);
  for (const Point& p : points) {
    std::vector<std::string> row{formatNumber(p.frequency, o.digits)};
    for (std::size_t i = 0; i < p.values.size(); ++i)
      row.push_back(p.computed[i] ? formatNumber(p.values[i], o.digits) : "-");
    table.addRow(std::move(row));
  }
  table.print(out);
}

// Whether the sweep goes out point by point, keeping nothing: CSV without a
// chart, in the long form when parameters are swept.
bool streams(const SweepOptions& o) {
  return o.format == "csv" && o.plot.empty() && (o.parameters.empty() || o.grid);
}

void requireRoom(const SweepOptions& o, std::size_t symbols, long long combinations) {
  unsigned long long perPoint = static_cast<unsigned long long>(combinations) * (symbols + 1);
  unsigned long long values = static_cast<unsigned long long>(o.points) * perPoint;
  if (streams(o) || values <= kMaxKeptValues) return;
  std::string what = std::to_string(symbols) + (symbols == 1 ? " symbol" : " symbols");
  if (combinations > 1) what += " at " + std::to_string(combinations) + " combinations of -p";
  throw ToolError("--points must be at most " + std::to_string(kMaxKeptValues / perPoint) +
                      " for a table or a chart of " + what + " (CSV without --plot" +
                      (o.parameters.empty() ? "" : ", with --grid,") + " has no limit)",
                  kExitUsage);
}

void printCsvHeading(std::ostream& out, const SweepOptions& o, const std::vector<std::string>& names) {
  out << csvField(frequencyHeading(o));
  for (const std::string& n : names) out << ',' << csvField(n);
  out << '\n';
}

void printCsvRow(std::ostream& out, const SweepOptions& o, const Point& p) {
  out << formatNumber(p.frequency, o.digits);
  for (std::size_t i = 0; i < p.values.size(); ++i)
    out << ',' << (p.computed[i] ? formatNumber(p.values[i], o.digits) : "");
  out << '\n';
}

void printCsv(std::ostream& out, const SweepOptions& o, const std::vector<std::string>& names,
              const std::vector<Point>& points) {
  printCsvHeading(out, o, names);
  for (const Point& p : points) printCsvRow(out, o, p);
}

// One JSON object a point: the frequency and each value, null where the set
// did not recalculate or the value is not finite; "null-reasons" (a key no
// symbol name can be) then says why, by symbol.
void printJson(std::ostream& out, const SweepOptions& o, const std::vector<std::string>& names,
               const std::vector<Point>& points) {
  auto number = [&](double v) { return std::isfinite(v) ? formatNumber(v, o.digits) : "null"; };
  out << "[";
  for (std::size_t k = 0; k < points.size(); ++k) {
    const Point& p = points[k];
    out << (k ? ",\n  " : "\n  ") << "{\"FREQ\": " << number(p.frequency);
    std::string reasons;  // why each null is one
    for (std::size_t i = 0; i < names.size(); ++i) {
      bool value = p.computed[i] && std::isfinite(p.values[i]);
      out << ", " << jsonName(names[i]) << ": " << (value ? number(p.values[i]) : "null");
      if (!value)
        reasons += (reasons.empty() ? "" : ", ") + jsonName(names[i]) + ": " +
                   jsonString(!p.computed[i] ? "not computed"
                              : std::isnan(p.values[i]) ? "NaN"
                              : p.values[i] > 0        ? "+inf"
                                                       : "-inf");
    }
    if (!reasons.empty()) out << ", \"null-reasons\": {" << reasons << "}";
    out << "}";
  }
  out << (points.empty() ? "]\n" : "\n]\n");
}

// "patch.sym, FREQ 1 to 6 GHz"
std::string chartTitle(const SweepOptions& o) {
  std::string title = std::filesystem::path(o.file).filename().string() + ", FREQ " +
                      formatNumber(o.from, 6) + " to " + formatNumber(o.to, 6);
  const std::string& unit = o.unit.empty() ? o.modelUnit : o.unit;
  return unit.empty() ? title : title + " " + unit;
}

void writeChart(const SweepOptions& o, const Chart& chart) {
  std::string svg = renderSvg(chart);
  saveFile(o.plot, plotIsPng(o.plot) ? renderPng(svg) : svg);
}

Chart chartOf(const SweepOptions& o, const std::vector<std::string>& names,
              const std::vector<Point>& points, const std::vector<Held>& held, const std::string& yLabel) {
  Chart chart;
  chart.title = chartTitle(o);
  chart.xLabel = frequencyHeading(o) + (unitIsLabel(o) ? std::string(", ") + kLabelOnly : "");
  for (const Held& h : held)  // from the table's end row to the last point held beyond it
    chart.bands.push_back({h.above ? h.edge : h.from, h.above ? h.to : h.edge,
                           h.symbol + ": table " + std::to_string(h.table) + " held"});
  chart.yLabel = yLabel;
  chart.logX = o.log;
  for (const Point& p : points) chart.x.push_back(p.frequency);
  for (std::size_t i = 0; i < names.size(); ++i) {
    Series s{names[i], {}};
    for (const Point& p : points) s.values.push_back(p.values[i]);
    chart.series.push_back(std::move(s));
  }
  return chart;
}

// The name of an output's column at one combination: "Z0[W=1.5]", or the
// output's name when no parameter is swept.
std::string columnName(const std::string& name, const std::string& label) {
  return label.empty() ? name : name + "[" + label + "]";
}

// The wide form: a row per frequency, a column per output and combination
// (the combinations of one output side by side).
std::vector<Point> wideRows(const std::vector<std::vector<Point>>& runs, std::size_t outputs) {
  std::vector<Point> rows;
  if (runs.empty()) return rows;
  for (std::size_t i = 0; i < runs.front().size(); ++i) {
    Point row{runs.front()[i].frequency, {}, {}};
    for (std::size_t k = 0; k < outputs; ++k)
      for (const std::vector<Point>& run : runs) {
        row.values.push_back(run[i].values[k]);
        row.computed.push_back(run[i].computed[k]);
      }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The long form of one point: the parameters' values, then the outputs.
Point longRow(const Combinations& combinations, long long c, const Point& p) {
  Point row{p.frequency, {}, {}};
  for (std::size_t j = 0; j < combinations.parameters().size(); ++j) {
    row.values.push_back(combinations.value(c, j));
    row.computed.push_back(true);
  }
  row.values.insert(row.values.end(), p.values.begin(), p.values.end());
  row.computed.insert(row.computed.end(), p.computed.begin(), p.computed.end());
  return row;
}

// A point of a combination the set did not take: nothing computed.
Point nothingAt(double f, std::size_t outputs) {
  return Point{f, std::vector<double>(outputs, NAN), std::vector<bool>(outputs, false)};
}

// Gives the parameters the combination's values, exactly; a refusal is told
// once, naming the parameter and the value.
bool applyCombination(const SymbolSet& set, const Combinations& combinations, long long c, std::ostream& err,
                      const SweepOptions& o, const std::vector<FileLine>& lines) {
  for (std::size_t j = 0; j < combinations.parameters().size(); ++j) {
    const SweptParameter& p = combinations.parameters()[j];
    double v = combinations.value(c, j);
    Outcome r = set.setValue(p.name, v);
    if (r.ok) continue;
    Problem named;
    named.symbol = p.name;
    PlacedProblem at = placeOfSymbol(named, lines);
    message(err, Level::Error,
            (at.where.empty() ? "" : at.where + ": ") + "-p '" + p.text + "': the set does not take " + p.name + "=" + formatNumber(v) +
                (combinations.parameters().size() > 1 ? " (with " + combinations.label(c) + ")" : "") +
                " at FREQ " + formatNumber(o.from) + ": " + describe(r.problem) +
                "; no values at this combination",
            {o.file, at.line, 1});
    return false;
  }
  return true;
}

}  // namespace

// No step of the way overflows: a log sweep interpolates the logarithms of
// its ends, and a linear one whose span is beyond a double weighs the ends
// (from*(1-t) + to*t) rather than adding a fraction of the span.
int runSweep(const SweepOptions& options, std::ostream& out, std::ostream& err) {
  validate(options);
  if (!options.plot.empty()) {  // before the work, not after
    requireWritableTarget(options.plot);
    plotIsPng(options.plot);
  }
  // Read keeping the lines that fail at the first frequency: the set is the
  // same whichever way the sweep runs.
  double scale = modelScale(options);
  useFrequency(options.from * scale);
  SymbolSet set = openExisting(options.file);
  if (unitIsLabel(options) && options.format != "table")  // a table says it in its heading
    message(err, Level::Note, "FREQ in " + options.unit + ": " + kLabelOnly);
  std::vector<TableUse> tables = tableUses(set);
  std::vector<Held> held;
  std::vector<SweptParameter> swept = sweptParameters(set, options);
  Combinations combinations(swept);
  std::vector<std::string> names = chosenNames(set, options);
  if (options.grid && !swept.empty()) {  // a parameter has its own column in the long form
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) {
                                 return std::any_of(swept.begin(), swept.end(),
                                                    [&](const SweptParameter& p) { return p.name == n; });
                               }),
                names.end());
    if (names.empty()) throw ToolError("no symbol to show besides the parameters", kExitUsage);
  }
  requireRoom(options, names.size(), combinations.count());
  std::vector<int> positions;
  for (const std::string& n : names) positions.push_back(set.position(n));
  // The columns of a row as it is written: the long form leads with the
  // parameters.
  std::vector<std::string> columns;
  if (options.grid)
    for (const SweptParameter& p : swept) columns.push_back(p.name);
  if (options.grid || swept.empty()) {
    columns.insert(columns.end(), names.begin(), names.end());
  } else {
    for (const std::string& n : names)
      for (long long c = 0; c < combinations.count(); ++c) columns.push_back(columnName(n, combinations.label(c)));
  }
  std::vector<Sighting> seen;
  std::vector<std::vector<Point>> runs;  // per combination, per frequency
  // Values computed without an error that are no number, told once a symbol
  // where they arise (a chosen symbol that uses a chosen one told is not).
  std::vector<std::vector<int>> uses = directUses(set);
  std::vector<double> byPosition(static_cast<std::size_t>(set.count()), 0.0);
  std::vector<NotFinite> notFinite(positions.size());
  bool refused = false;
  std::vector<FileLine> parameterLines = swept.empty() ? std::vector<FileLine>() : linesForPlaces(options.file);
  if (streams(options)) printCsvHeading(out, options, columns);
  Progress progress(err, STDERR_FILENO, "sweep", static_cast<long long>(options.points) * combinations.count());
  long long done = 0;
  for (long long c = 0; c < combinations.count(); ++c) {
    std::string with = combinations.label(c);
    bool taken = true;
    if (!swept.empty()) {
      useFrequency(options.from * scale);
      taken = applyCombination(set, combinations, c, err, options, parameterLines);
      refused = refused || !taken;
    }
    std::vector<Point> run;
    for (int i = 0; i < options.points; ++i) {
      double f = sweepFrequency(options.from, options.to, options.points, options.log, i);
      if (!std::isfinite(f))  // cannot happen for finite ends; never shown as a number if it did
        throw ToolError("point " + std::to_string(i + 1) + " of the sweep has no finite frequency");
      Point p = nothingAt(f, positions.size());
      if (taken) {
        p = measure(set, positions, f, scale, seen, with);
        noteNotFinite(notFinite, uses, positions, p, byPosition);
      }
      if (c == 0) noteHeld(held, tables, f, f * scale, scale);
      if (streams(options))
        printCsvRow(out, options, options.grid ? longRow(combinations, c, p) : p);
      else
        run.push_back(std::move(p));
      progress.advance(++done);
    }
    if (!streams(options)) runs.push_back(std::move(run));
  }
  if (!options.plot.empty()) {
    std::vector<std::string> curves;
    for (const std::string& n : names)
      for (long long c = 0; c < combinations.count(); ++c) curves.push_back(columnName(n, combinations.label(c)));
    writeChart(options, chartOf(options, curves, wideRows(runs, names.size()), held,
                                names.size() == 1 ? names.front() : "value"));
  }
  if (!streams(options)) {
    std::vector<Point> rows;
    if (options.grid) {
      for (long long c = 0; c < combinations.count(); ++c)
        for (const Point& p : runs[static_cast<std::size_t>(c)]) rows.push_back(longRow(combinations, c, p));
    } else {
      rows = wideRows(runs, names.size());
    }
    if (options.format == "csv")
      printCsv(out, options, columns, rows);
    else if (options.format == "json")
      printJson(out, options, columns, rows);
    else
      printTable(out, options, columns, rows);
  }
  auto told = [&seen](const ReadLine& r) {  // the first point is where the file was read
    for (const Sighting& s : seen)
      if (s.problem.code == r.warning && s.problem.symbol == r.name) return true;
    return false;
  };
  bool met = reportRead(err, set, options.file, options.strict, true, told);
  std::vector<FileLine> lines = seen.empty() && held.empty() ? std::vector<FileLine>() : linesForPlaces(options.file);
  report(err, seen, options.file, lines, options.strict);
  reportHeld(err, held, options.file, lines, options.strict);
  bool notANumber = reportNotFinite(err, notFinite, names, options.file, options.strict);
  if (refused || ((met || !held.empty() || notANumber) && options.strict)) return kExitFailed;
  for (const Sighting& s : seen)
    if (s.failure || options.strict) return kExitFailed;
  return kExitOk;
}

}  // namespace rfsym::tool
