// rfsym yield: the fraction of random draws of some symbols for which other
// symbols stay within their bounds at every frequency of a band, with its
// Wilson interval, each bound's own pass fraction and its worst frequency.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <ostream>
#include <random>

#include "commands/commands.h"
#include "commands/common.h"
#include "explain/explain.h"
#include "io/io.h"
#include "messages/messages.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct YieldOptions {
  std::string file;
  std::vector<std::string> specs;  // NAME=LOW:HIGH, NAME<=V, NAME>=V
  std::vector<std::string> vary;   // NAME=KIND:A:B
  std::string draws;
  std::string frequency, from, to, points = "21";
  std::string seed = "0";
  std::string level = "0.95";
  std::string format = "text";
};

// A bound on a symbol; an open side is an infinity.
struct Spec {
  std::string text, name;
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  bool holds(double v) const { return v >= low && v <= high; }  // false for NaN
};

enum class Kind { Normal, Uniform, Tolerance };

struct Varied {
  std::string text, name;
  Kind kind = Kind::Normal;
  double a = 0, b = 0;  // normal: mean, sigma; uniform: low, high; tol: nominal, percent
};

double numberIn(const std::string& text, const std::string& option, const std::string& whole) {
  std::string t = trim(text);
  std::optional<double> v = parseNumber(t);
  if (!v)
    throw ToolError(option + " '" + printable(whole) + "': '" + printable(t) + "' is not a number", kExitUsage);
  return *v;
}

Spec parseSpec(const std::string& text) {
  Spec s;
  s.text = trim(text);
  std::size_t op = text.find_first_of("<>=");
  if (op == std::string::npos)
    throw ToolError("--spec '" + printable(text) + "': give NAME=LOW:HIGH, NAME<=VALUE or NAME>=VALUE",
                    kExitUsage);
  s.name = trim(text.substr(0, op));
  if (s.name.empty()) throw ToolError("--spec '" + printable(text) + "': no symbol is named", kExitUsage);
  if (text[op] == '=') {
    std::string range = text.substr(op + 1);
    std::size_t colon = range.find(':');
    if (colon == std::string::npos)
      throw ToolError("--spec '" + printable(text) + "': give NAME=LOW:HIGH", kExitUsage);
    s.low = numberIn(range.substr(0, colon), "--spec", text);
    s.high = numberIn(range.substr(colon + 1), "--spec", text);
    if (!(s.low <= s.high))
      throw ToolError("--spec '" + printable(text) + "': LOW must not be above HIGH", kExitUsage);
    return s;
  }
  if (op + 1 >= text.size() || text[op + 1] != '=')
    throw ToolError("--spec '" + printable(text) + "': the bounds are <= and >=, not " + text.substr(op, 1),
                    kExitUsage);
  double v = numberIn(text.substr(op + 2), "--spec", text);
  (text[op] == '<' ? s.high : s.low) = v;
  return s;
}

Varied parseVaried(const std::string& text) {
  Varied d;
  d.text = trim(text);
  std::size_t eq = text.find('=');
  d.name = eq == std::string::npos ? std::string() : trim(text.substr(0, eq));
  std::vector<std::string> parts;
  if (eq != std::string::npos) {
    std::string rest = text.substr(eq + 1);
    std::size_t at = 0;
    for (std::size_t colon; (colon = rest.find(':', at)) != std::string::npos; at = colon + 1)
      parts.push_back(trim(rest.substr(at, colon - at)));
    parts.push_back(trim(rest.substr(at)));
  }
  if (d.name.empty() || parts.size() != 3)
    throw ToolError("--vary '" + printable(text) +
                        "': give NAME=normal:MEAN:SIGMA, NAME=uniform:LOW:HIGH or NAME=tol:NOMINAL:PERCENT",
                    kExitUsage);
  const std::string& kind = parts[0];
  std::string second = parts[2];
  if (kind == "tol" && !second.empty() && second.back() == '%') second.pop_back();
  d.a = numberIn(parts[1], "--vary", text);
  d.b = numberIn(second, "--vary", text);
  if (kind == "normal") {
    d.kind = Kind::Normal;
    if (!(d.b > 0)) throw ToolError("--vary '" + printable(text) + "': SIGMA must be above 0", kExitUsage);
  } else if (kind == "uniform") {
    d.kind = Kind::Uniform;
    if (!(d.a < d.b)) throw ToolError("--vary '" + printable(text) + "': LOW must be below HIGH", kExitUsage);
  } else if (kind == "tol") {
    d.kind = Kind::Tolerance;
    if (!(d.b > 0 && d.b < 100))
      throw ToolError("--vary '" + printable(text) + "': PERCENT must be above 0 and below 100", kExitUsage);
  } else {
    throw ToolError("--vary '" + printable(text) + "': no distribution '" + printable(kind) +
                        "' (normal, uniform or tol)",
                    kExitUsage);
  }
  return d;
}

// The draws: std::mt19937_64, whose output sequence the C++ standard fixes
// for a seed, mapped by our own transforms (the standard distributions are
// not specified bit for bit, so they could differ between libraries).  A
// uniform number is the top 53 bits of one output, u = (k + 1/2) / 2^53, in
// (0, 1); a normal one is Box-Muller's cos branch on two such numbers,
// sqrt(-2 ln u1) cos(2 pi u2).  Each draw takes its symbols in the order of
// --vary, a normal one two outputs, any other one.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : engine_(seed) {}
  double uniform() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1p-53; }
  double normal() {
    double u1 = uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
  }
  double of(const Varied& d) {
    switch (d.kind) {
      case Kind::Normal:
        return d.a + d.b * normal();
      case Kind::Uniform:
        return d.a + (d.b - d.a) * uniform();
      case Kind::Tolerance:
        return d.a * (1.0 + d.b / 100.0 * (2.0 * uniform() - 1.0));
    }
    return std::numeric_limits<double>::quiet_NaN();
  }

 private:
  std::mt19937_64 engine_;
};

// The standard normal quantile: Acklam's rational approximation (relative
// error 1.15e-9) with one Halley step on erfc, which brings it to double
// precision.  0 < p < 1.
double normalQuantile(double p) {
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                             1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01,  -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  double x;
  if (p < 0.02425) {
    double q = std::sqrt(-2 * std::log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p > 1 - 0.02425) {
    double q = std::sqrt(-2 * std::log1p(-p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else {
    double q = p - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
  double u = e * std::sqrt(2 * kPi) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

// Wilson's score interval (E. B. Wilson, "Probable inference, the law of
// succession, and statistical inference", JASA 22, 1927): for k passes of n
// at confidence level, with z the normal quantile of (1 + level) / 2 and
// p = k / n, centre (p + z^2/2n) / (1 + z^2/n) and half-width
// z sqrt(p(1-p)/n + z^2/4n^2) / (1 + z^2/n).
std::pair<double, double> wilsonInterval(long k, long n, double level) {
  double z = normalQuantile(0.5 + level / 2);
  double nn = static_cast<double>(n), p = static_cast<double>(k) / nn, z2 = z * z;
  double denominator = 1 + z2 / nn;
  double centre = (p + z2 / (2 * nn)) / denominator;
  double half = z * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn)) / denominator;
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

struct Run {
  std::vector<Spec> specs;
  std::vector<Varied> vary;
  std::vector<double> freqs;  // empty: no frequency given, one run without a callback
  long n = 0;
  std::uint64_t seed = 0;
  double level = 0.95;
  long passed = 0;
  long notComputed = 0;           // draws with a point not recalculated, or a bounded symbol no number
  std::vector<long> specPassed;   // per spec: draws meeting it at every frequency
  std::vector<long> passAt;       // [frequency * specs + spec]: draws meeting it there
  std::pair<double, double> interval;
};

// Gives the symbol its drawn value: the one place the values go into the set.
Outcome setDrawn(const SymbolSet& set, const std::string& name, double value) {
  return set.setValue(name, value);
}

// Sets a draw's values in list order; a refusal may come from the values of
// the last draw still standing in the others, so a refused draw is tried once
// more from the file's definitions.
bool applyDraw(const SymbolSet& set, const Run& r, const std::vector<double>& values,
               const std::vector<std::size_t>& order, const std::vector<std::string>& nominal) {
  auto apply = [&] {
    for (std::size_t j : order)
      if (!setDrawn(set, r.vary[j].name, values[j]).ok) return false;
    return true;
  };
  if (apply()) return true;
  for (std::size_t j = 0; j < r.vary.size(); ++j) set.define(r.vary[j].name + "=" + nominal[j]);
  return apply();
}

std::string frequencyWords(const Run& r) {
  if (r.freqs.empty()) return "without a frequency";
  if (r.freqs.size() == 1) return "at FREQ " + formatNumber(r.freqs[0]);
  return "over " + std::to_string(r.freqs.size()) + " frequencies from " + formatNumber(r.freqs.front()) +
         " to " + formatNumber(r.freqs.back());
}

void runDraws(const SymbolSet& set, Run& r, std::ostream& err) {
  std::vector<std::string> nominal;
  for (const Varied& v : r.vary) nominal.push_back(set.expression(v.name));
  std::vector<std::size_t> order(r.vary.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return set.position(r.vary[a].name) < set.position(r.vary[b].name);
  });
  std::vector<int> at;
  for (const Spec& s : r.specs) at.push_back(set.position(s.name));
  std::size_t points = r.freqs.empty() ? 1 : r.freqs.size(), k = r.specs.size();
  r.specPassed.assign(k, 0);
  r.passAt.assign(points * k, 0);
  std::vector<double> values(r.vary.size());
  std::vector<char> heldEverywhere(k);
  Draws draws(r.seed);
  std::string firstFailure;
  for (long i = 0; i < r.n; ++i) {
    for (std::size_t j = 0; j < r.vary.size(); ++j) values[j] = draws.of(r.vary[j]);
    if (!r.freqs.empty()) useFrequency(r.freqs[0]);
    bool computed = applyDraw(set, r, values, order, nominal);
    std::fill(heldEverywhere.begin(), heldEverywhere.end(), computed ? 1 : 0);
    bool applied = computed;
    for (std::size_t f = 0; applied && f < points; ++f) {
      if (!r.freqs.empty()) useFrequency(r.freqs[f]);
      Outcome o = set.recalculate();
      if (!o.ok) {  // no spec holds here; the other frequencies still count
        computed = false;
        std::fill(heldEverywhere.begin(), heldEverywhere.end(), 0);
        if (firstFailure.empty())
          firstFailure = (r.freqs.empty() ? std::string() : "at FREQ " + formatNumber(r.freqs[f]) + ", ") +
                         describe(o.problem);
        continue;
      }
      for (std::size_t s = 0; s < k; ++s) {
        double v = set.value(at[s]);
        if (!std::isfinite(v)) {  // no number: the draw was not computed here
          computed = false;
          if (firstFailure.empty())
            firstFailure = r.specs[s].name + " is " + notFiniteText(v) +
                           (r.freqs.empty() ? std::string() : " at FREQ " + formatNumber(r.freqs[f]));
        }
        bool holds = r.specs[s].holds(v);
        r.passAt[f * k + s] += holds;
        if (!holds) heldEverywhere[s] = 0;
      }
    }
    if (!computed) {
      ++r.notComputed;
      if (firstFailure.empty()) firstFailure = "its values are refused";
    }
    bool all = computed;
    for (std::size_t s = 0; s < k; ++s) {
      r.specPassed[s] += heldEverywhere[s];
      all = all && heldEverywhere[s];
    }
    r.passed += all;
  }
  if (r.notComputed > 0) {
    message(err, Level::Warning,
            std::to_string(r.notComputed) + " of " + std::to_string(r.n) +
                " draws could not be computed and count as failing; the first: " + firstFailure);
  }
  r.interval = wilsonInterval(r.passed, r.n, r.level);
}

// The frequency where the fewest draws meet spec s (the first of equals),
// and that fraction.
std::pair<std::optional<double>, double> worstOf(const Run& r, std::size_t s) {
  std::size_t k = r.specs.size(), points = r.freqs.empty() ? 1 : r.freqs.size(), worst = 0;
  for (std::size_t f = 1; f < points; ++f)
    if (r.passAt[f * k + s] < r.passAt[worst * k + s]) worst = f;
  double fraction = static_cast<double>(r.passAt[worst * k + s]) / static_cast<double>(r.n);
  return {r.freqs.empty() ? std::nullopt : std::optional<double>(r.freqs[worst]), fraction};
}

double fraction(long k, long n) { return static_cast<double>(k) / static_cast<double>(n); }

std::string kindName(Kind k) {
  return k == Kind::Normal ? "normal" : k == Kind::Uniform ? "uniform" : "tol";
}

void printText(std::ostream& out, const YieldOptions& o, const Run& r) {
  out << printable(o.file) << " " << frequencyWords(r) << ": " << r.n << " draws of";
  for (const Varied& v : r.vary) out << ' ' << printable(v.text);
  out << ", seed " << r.seed << '\n';
  out << "yield " << formatNumber(fraction(r.passed, r.n)) << " (" << r.passed << " of " << r.n
      << " pass), " << formatNumber(r.level * 100) << "% Wilson interval " << formatNumber(r.interval.first)
      << " to " << formatNumber(r.interval.second) << '\n';
  if (r.notComputed > 0) out << r.notComputed << " draws could not be computed and fail\n";
  Table table;
  table.addColumn("spec", Table::Align::Left);
  table.addColumn("pass", Table::Align::Right);
  table.addColumn("worst frequency", Table::Align::Right);
  table.addColumn("pass there", Table::Align::Right);
  for (std::size_t s = 0; s < r.specs.size(); ++s) {
    auto [f, there] = worstOf(r, s);
    table.addRow({printable(r.specs[s].text), formatNumber(fraction(r.specPassed[s], r.n)),
                  f ? formatNumber(*f) : "-", formatNumber(there)});
  }
  table.print(out, "  ");
}

std::string boundJson(double v) { return std::isfinite(v) ? jsonNumber(v) : "null"; }

void printJson(std::ostream& out, const YieldOptions& o, const Run& r) {
  out << "{\"file\": " << jsonName(o.file) << ", \"frequencies\": ";
  if (r.freqs.empty()) {
    out << "null";
  } else {
    out << '[';
    for (std::size_t f = 0; f < r.freqs.size(); ++f) out << (f ? ", " : "") << jsonNumber(r.freqs[f]);
    out << ']';
  }
  out << ",\n  \"n\": " << r.n << ", \"seed\": " << r.seed << ", \"level\": " << jsonNumber(r.level)
      << ", \"passed\": " << r.passed << ", \"not_computed\": " << r.notComputed
      << ", \"yield\": " << jsonNumber(fraction(r.passed, r.n)) << ", \"interval\": {\"low\": "
      << jsonNumber(r.interval.first) << ", \"high\": " << jsonNumber(r.interval.second) << "},\n  \"vary\": [";
  for (std::size_t j = 0; j < r.vary.size(); ++j) {
    const Varied& v = r.vary[j];
    const char* names[3][2] = {{"mean", "sigma"}, {"low", "high"}, {"nominal", "percent"}};
    const auto& pair = names[static_cast<int>(v.kind)];
    out << (j ? ", " : "") << "{\"name\": " << jsonName(v.name) << ", \"distribution\": \"" << kindName(v.kind)
        << "\", \"" << pair[0] << "\": " << jsonNumber(v.a) << ", \"" << pair[1] << "\": " << jsonNumber(v.b)
        << "}";
  }
  out << "],\n  \"specs\": [";
  for (std::size_t s = 0; s < r.specs.size(); ++s) {
    auto [f, there] = worstOf(r, s);
    out << (s ? ",\n    " : "\n    ") << "{\"symbol\": " << jsonName(r.specs[s].name)
        << ", \"low\": " << boundJson(r.specs[s].low) << ", \"high\": " << boundJson(r.specs[s].high)
        << ", \"pass_fraction\": " << jsonNumber(fraction(r.specPassed[s], r.n))
        << ", \"worst_frequency\": " << (f ? jsonNumber(*f) : "null") << ", \"pass_at_worst\": "
        << jsonNumber(there) << "}";
  }
  out << (r.specs.empty() ? "]}\n" : "\n  ]}\n");
}

void printCsv(std::ostream& out, const Run& r) {
  out << "symbol,low,high,pass_fraction,worst_frequency,pass_at_worst,yield,interval_low,interval_high,"
         "passed,n,not_computed\n";
  for (std::size_t s = 0; s < r.specs.size(); ++s) {
    auto [f, there] = worstOf(r, s);
    const Spec& sp = r.specs[s];
    out << csvField(sp.name) << ',' << (std::isfinite(sp.low) ? formatNumber(sp.low) : "") << ','
        << (std::isfinite(sp.high) ? formatNumber(sp.high) : "") << ','
        << formatNumber(fraction(r.specPassed[s], r.n)) << ',' << (f ? formatNumber(*f) : "") << ','
        << formatNumber(there) << ',' << formatNumber(fraction(r.passed, r.n)) << ','
        << formatNumber(r.interval.first) << ',' << formatNumber(r.interval.second) << ',' << r.passed << ','
        << r.n << ',' << r.notComputed << '\n';
  }
}

Run requestOf(const YieldOptions& o) {
  Run r;
  for (const std::string& t : o.specs)
    if (!trim(t).empty()) r.specs.push_back(parseSpec(t));
  for (const std::string& t : o.vary)
    if (!trim(t).empty()) r.vary.push_back(parseVaried(t));
  if (r.specs.empty()) throw ToolError("give at least one --spec", kExitUsage);
  if (r.vary.empty()) throw ToolError("give at least one --vary", kExitUsage);
  std::optional<int> n = parseInt(o.draws);
  if (!n || *n < 1) throw ToolError("-n '" + printable(o.draws) + "': give a whole number of draws, 1 or more", kExitUsage);
  r.n = *n;
  std::string seed = trim(o.seed);
  auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), r.seed);
  if (seed.empty() || ec != std::errc() || end != seed.data() + seed.size())
    throw ToolError("--seed '" + printable(o.seed) + "': give a whole number from 0 to 2^64-1", kExitUsage);
  std::optional<double> level = parseNumber(o.level);
  if (!level || !(*level > 0 && *level < 1))
    throw ToolError("--level '" + printable(o.level) + "': give a number between 0 and 1, such as 0.95",
                    kExitUsage);
  r.level = *level;
  bool band = !o.from.empty() || !o.to.empty();
  if (band && !o.frequency.empty()) throw ToolError("give -f or --from and --to, not both", kExitUsage);
  if (band) {
    if (o.from.empty() || o.to.empty()) throw ToolError("--from and --to go together", kExitUsage);
    double from = numberIn(o.from, "--from", o.from), to = numberIn(o.to, "--to", o.to);
    std::optional<int> points = parseInt(o.points);
    if (!points || *points < 1) throw ToolError("--points must be a whole number, 1 or more", kExitUsage);
    r.freqs = sweepFrequencies(from, to, *points, false);
  } else if (!o.frequency.empty()) {
    r.freqs = {numberIn(o.frequency, "-f", o.frequency)};
  }
  return r;
}

void requireEachOnce(const std::vector<std::string>& names, const char* option) {
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (names[i] == names[j])
        throw ToolError(std::string(option) + " names '" + printable(names[i]) + "' twice", kExitUsage);
}

int runYield(const YieldOptions& o, std::ostream& out, std::ostream& err) {
  Run r = requestOf(o);
  applyFrequency(r.freqs.empty() ? std::nullopt : std::optional<double>(r.freqs[0]));
  requireReadableSize(o.file);
  SymbolSet set = openExisting(o.file);
  reportRead(err, set, o.file, false);
  std::vector<std::string> specNames, varyNames;
  for (const Spec& s : r.specs) specNames.push_back(s.name);
  for (const Varied& v : r.vary) varyNames.push_back(v.name);
  requireEachOnce(specNames, "--spec");
  requireEachOnce(varyNames, "--vary");
  chosenSymbols(set, varyNames, o.file, "vary (--vary)");
  chosenSymbols(set, specNames, o.file, "hold to a bound (--spec)");
  runDraws(set, r, err);
  if (o.format == "json")
    printJson(out, o, r);
  else if (o.format == "csv")
    printCsv(out, r);
  else
    printText(out, o, r);
  return kExitOk;
}

}  // namespace

AddedCommand addYield(CLI::App& app) {
  auto o = std::make_shared<YieldOptions>();
  CLI::App* c = app.add_subcommand("yield", "The fraction of random draws that meet bounds over a band");
  c->add_option("-s,--file", o->file, "the symbol file")->type_name("FILE")->required();
  c->add_option("--spec", o->specs, "a bound a symbol must keep at every frequency (repeat)")
      ->type_name("NAME=LOW:HIGH|NAME<=V|NAME>=V")
      ->required();
  c->add_option("--vary", o->vary, "a symbol and its distribution (repeat)")
      ->type_name("NAME=normal:MEAN:SIGMA|NAME=uniform:LOW:HIGH|NAME=tol:NOMINAL:PERCENT")
      ->required();
  c->add_option("-n", o->draws, "the number of draws")->type_name("N")->required();
  c->add_option("-f,--freq", o->frequency, "the one frequency that FREQ() and FREQTAB() see")->type_name("F");
  c->add_option("--from", o->from, "the first frequency of the band")->type_name("F1");
  c->add_option("--to", o->to, "the last frequency of the band")->type_name("F2");
  c->add_option("--points", o->points, "the number of frequencies of the band, ends included")
      ->type_name("N")
      ->capture_default_str();
  c->add_option("--seed", o->seed, "the seed of the draws (the same seed, the same draws)")
      ->type_name("S")
      ->capture_default_str();
  c->add_option("--level", o->level, "the confidence level of the interval")
      ->type_name("L")
      ->capture_default_str();
  c->add_option("--format", o->format, "how the answer is written")
      ->type_name("text|json|csv")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json", "csv"}));
  return {c, [o] { return runYield(*o, std::cout, std::cerr); }};
}

}  // namespace rfsym::tool
