// Engines timed in alternation within one process: each round times every
// engine once, in an order that turns from round to round, so that a change
// of the machine's load falls on all of them alike.  The ratio of two
// engines is taken within each round; the table gives the median of the
// rounds and their range, and a target is met only when every round meets it.
#include "alternation.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"
#include "engines.h"
#include "rfsym.h"
#include "timing.h"

namespace rfsym::bench {

namespace {

struct Timed {
  std::string name;
  std::unique_ptr<OneShotEngine> engine;
  std::vector<double> ns;  // per expression, one figure per round
};

// ns per expression of passes over the corpus.
double timeEngine(OneShotEngine& engine, int passes) {
  const std::size_t n = corpus().size();
  double sum = 0.0;
  double start = cpuSeconds();
  for (int p = 0; p < passes; ++p)
    for (std::size_t i = 0; i < n; ++i) {
      double v = 0.0;
      engine.evaluate(i, v);
      sum += v;
    }
  double elapsed = cpuSeconds() - start;
  volatile double keep = sum;
  (void)keep;
  return elapsed * 1e9 / (static_cast<double>(passes) * static_cast<double>(n));
}

std::string range(const std::vector<double>& v) {
  char line[64];
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  std::snprintf(line, sizeof line, "%.3g..%.3g", *lo, *hi);
  return line;
}

// Per round, a[i] / b[i].
std::vector<double> ratios(const Timed& a, const Timed& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.ns.size(); ++i) r.push_back(a.ns[i] / b.ns[i]);
  return r;
}

}  // namespace

void runAlternation(std::ostream& out, int rounds, int passes) {
  std::vector<Timed> engines;
  engines.push_back({"rfsym, a text seen before", makeRfsymKept(), {}});
  engines.push_back({"rfsym, a text never seen", makeEngine("rfsym"), {}});
  if (auto f = makeFparserCompiled()) engines.push_back({"fparser, compiled Eval", std::move(f), {}});
  if (auto m = makeMuparserCompiled()) engines.push_back({"muparser, compiled Eval", std::move(m), {}});
  for (Timed& t : engines) timeEngine(*t.engine, 2);  // warm: texts compiled, caches filled
  for (int r = 0; r < rounds; ++r)
    for (std::size_t k = 0; k < engines.size(); ++k) {
      Timed& t = engines[(k + static_cast<std::size_t>(r)) % engines.size()];
      t.ns.push_back(timeEngine(*t.engine, passes));
    }
  char line[240];
  std::snprintf(line, sizeof line,
                "\nThe corpus evaluated again and again, engines in alternation (%d rounds of %d "
                "passes over %zu expressions)\n  %-28s %12s %16s\n",
                rounds, passes, corpus().size(), "engine", "ns/expr", "range of rounds");
  out << line;
  for (const Timed& t : engines) {
    std::snprintf(line, sizeof line, "  %-28s %12.1f %16s\n", t.name.c_str(), median(t.ns),
                  range(t.ns).c_str());
    out << line;
  }
  if (engines.size() >= 3 && engines[2].name.rfind("fparser", 0) == 0) {
    std::vector<double> r = ratios(engines[0], engines[2]);
    double worst = *std::max_element(r.begin(), r.end());
    std::snprintf(line, sizeof line,
                  "  rfsym seen before / fparser compiled: median %.2f, rounds %s; target <= 1.0 "
                  "(goal 0.8): %s\n",
                  median(r), range(r).c_str(), worst <= 1.0 ? "met" : "MISSED");
    out << line;
  }
}

}  // namespace rfsym::bench
