// rfsym_lookup_cost: what looking a host's text up in the engine's kept
// texts costs a text that is never seen again, and what it gives a text
// that comes back.  One engine, its kept texts switched on and off in
// alternation, round by round; the ratio on/off is taken within each round.
//
//   rfsym_lookup_cost [--quick] [--rounds N]
//
// A text never seen: each corpus text in its fresh spellings, taken in turn.
// A text seen before: the corpus itself, again and again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corpus.h"
#include "engine/engine.h"
#include "rfsym.h"
#include "spelling.h"
#include "timing.h"

namespace {

using rfsym::bench::cpuSeconds;
using rfsym::bench::quantile;

// ns per text of one pass over texts.
double pass(int set, const std::vector<std::string>& texts, double& sum) {
  double start = cpuSeconds();
  for (const std::string& t : texts) {
    double v = 0.0;
    ::calculateExpression(set, t.c_str(), &v);
    sum += v;
  }
  return (cpuSeconds() - start) * 1e9 / static_cast<double>(texts.size());
}

void report(const char* what, const std::vector<double>& off, const std::vector<double>& on) {
  std::vector<double> ratio;
  for (std::size_t i = 0; i < off.size(); ++i) ratio.push_back(on[i] / off[i]);
  std::printf("  %-22s %9.1f %9.1f   %5.3f  %5.3f..%5.3f  %5.3f..%5.3f\n", what, quantile(off, 0.5),
              quantile(on, 0.5), quantile(ratio, 0.5), quantile(ratio, 0.25), quantile(ratio, 0.75),
              *std::min_element(ratio.begin(), ratio.end()),
              *std::max_element(ratio.begin(), ratio.end()));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) rounds = 2;
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
  }
  if (rounds < 1) rounds = 1;
  int set = -1;
  if (::newSymbols(&set) != RFSYM_OK) return 1;
  for (const rfsym::bench::Name& n : rfsym::bench::corpusNames()) ::addSymbol(set, n.name, n.value);
  std::vector<std::string> fresh, seen;
  for (std::size_t k = 0; k < rfsym::bench::kFreshSpellings; ++k)
    for (std::size_t i = 0; i < rfsym::bench::corpus().size(); ++i)
      fresh.push_back(rfsym::bench::freshSpelling(k, i));
  for (const rfsym::bench::Entry& e : rfsym::bench::corpus()) seen.push_back(e.text);
  rfsym::Engine& engine = rfsym::defaultEngine();
  double sum = 0.0;
  std::vector<double> freshOff, freshOn, seenOff, seenOn;
  for (int r = 0; r < rounds; ++r) {
    bool onFirst = r % 2 == 1;  // the order turns from round to round
    for (int k = 0; k < 2; ++k) {
      bool on = (k == 0) == onFirst;
      engine.keepHostTexts = on;
      (on ? freshOn : freshOff).push_back(pass(set, fresh, sum));
      double seenNs = 0.0;
      for (int p = 0; p < 48; ++p) seenNs += pass(set, seen, sum);  // as many texts as fresh
      (on ? seenOn : seenOff).push_back(seenNs / 48);
    }
  }
  std::printf("Kept texts on and off in alternation: %d rounds, %zu texts never seen, %zu seen "
              "before\n  %-22s %9s %9s   %5s  %12s  %12s\n",
              rounds, fresh.size(), seen.size(), "ns per text", "off", "on", "on/off",
              "quartiles", "range");
  report("a text never seen", freshOff, freshOn);
  report("a text seen before", seenOff, seenOn);
  volatile double keep = sum;
  (void)keep;
  return ::closeSymbols(set) == RFSYM_OK ? 0 : 1;
}
