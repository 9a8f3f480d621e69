// rfsym_lookup_cost: what looking a host's text up in the engine's kept
// texts costs a text that is never seen again, and what it gives a text
// that comes back.  One engine, its kept texts switched on and off in
// alternation, round by round; the ratio on/off is taken within each round.
//
//   rfsym_lookup_cost [--quick] [--rounds N]
//   rfsym_lookup_cost --instructions K one pass of kind K (0 to 3, 4 the
//                                      corpus seen before) on and one off,
//                                      for callgrind: --toggle-collect=
//                                      '*countedOn*' or '*countedOff*'
//                                      counts inside the one or the other
//
// Texts never seen come in four kinds, each taken in turn over its fresh
// spellings: the corpus with a value written in at the end, with a value in
// the middle, with a name in the middle, and texts of every length from 5 to
// 200 bytes with a value in the middle.  A text seen before: the corpus
// itself, again and again.
//
// The second table times the lookup alone (hash, find, the once-seen filter)
// with the engine's hash and with the contenders for it, in alternation: the
// hash of the length and the first and last words that the engine used
// before, and XXH3 when it is found.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef RFSYM_BENCH_XXH3
#include <xxhash.h>
#endif

#include "corpus.h"
#include "engine/engine.h"
#include "expression/expression.h"
#include "expression/text_cache.h"
#include "rfsym.h"
#include "spelling.h"
#include "timing.h"

namespace {

using rfsym::bench::cpuSeconds;
using rfsym::bench::quantile;
using rfsym::expression::TextCache;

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

// One pass each, kept apart for callgrind's --toggle-collect: the texts with
// the kept texts on, and with them off.
__attribute__((noinline)) void countedOn(int set, const std::vector<std::string>& texts,
                                        double& sum) {
  rfsym::defaultEngine().keepHostTexts = true;
  pass(set, texts, sum);
}
__attribute__((noinline)) void countedOff(int set, const std::vector<std::string>& texts,
                                        double& sum) {
  rfsym::defaultEngine().keepHostTexts = false;
  pass(set, texts, sum);
}

// A kind of text and its figures, one per round.
struct Kind {
  std::string name;
  std::vector<std::string> texts;
  std::vector<double> off, on;
};

// The hash the engine used before: the length, the first sixteen and the
// last eight bytes.
std::uint64_t endsHash(std::string_view text) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15u;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t a = 0, b = 0, c = 0;
  if (n >= 8) {
    std::memcpy(&a, p, 8);
    std::memcpy(&c, p + n - 8, 8);
    if (n >= 16) std::memcpy(&b, p + 8, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) a |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  std::uint64_t h = (a ^ kMul) * (b ^ 0x243F6A8885A308D3u ^ n);
  h ^= h >> 29;
  h = (h ^ c) * kMul;
  return h ^ (h >> 32);
}

#ifdef RFSYM_BENCH_XXH3
std::uint64_t xxh3(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }
#endif

// A hash contender: its own cache, holding the corpus under its hash as the
// engine's holds it, and its lookup times per kind and per round.
struct Contender {
  std::string name;
  std::uint64_t (*hash)(std::string_view);
  TextCache cache;
  std::vector<std::vector<double>> ns;  // per kind, per round
  std::size_t falseSeen = 0;            // texts never seen that the filter took for seen
};

// ns per text of the lookup a text not kept meets: hash, find, filter.
double lookups(Contender& c, const std::vector<std::string>& texts) {
  double start = cpuSeconds();
  std::size_t seen = 0;
  for (const std::string& t : texts) {
    std::string_view text(t);
    std::uint64_t h = c.hash(text);
    if (c.cache.find(text, h) == nullptr) seen += c.cache.seenBefore(h);
  }
  double ns = (cpuSeconds() - start) * 1e9 / static_cast<double>(texts.size());
  c.falseSeen += seen;
  return ns;
}

const char* kHeader = "  %-26s %9s %9s   %6s  %13s  %13s  %6s  %s\n";

// The run's figure is the median of its rounds: single rounds stray far on a
// shared machine both ways (with the same code on and off, from 0.62 to
// 1.47), so the share of rounds above the target is shown beside it.
void report(const char* what, const std::vector<double>& off, const std::vector<double>& on,
            double target) {
  std::vector<double> ratio;
  for (std::size_t i = 0; i < off.size(); ++i) ratio.push_back(on[i] / off[i]);
  const double median = quantile(ratio, 0.5);
  const auto above = std::count_if(ratio.begin(), ratio.end(), [&](double r) { return r > target; });
  char share[16] = "";
  if (target > 0)
    std::snprintf(share, sizeof share, "%.0f %%",
                  100.0 * static_cast<double>(above) / static_cast<double>(ratio.size()));
  std::printf("  %-26s %9.1f %9.1f   %6.3f  %6.3f..%6.3f  %6.3f..%6.3f  %6s  %s\n", what,
              quantile(off, 0.5), quantile(on, 0.5), median, quantile(ratio, 0.25),
              quantile(ratio, 0.75), *std::min_element(ratio.begin(), ratio.end()),
              *std::max_element(ratio.begin(), ratio.end()), share,
              target <= 0 ? "" : median <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 300;
  int instructions = -1;  // the kind counted
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) rounds = 2;
    if (std::strcmp(argv[i], "--instructions") == 0 && i + 1 < argc) instructions = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
  }
  if (rounds < 1) rounds = 1;
  namespace bench = rfsym::bench;
  int set = -1;
  if (::newSymbols(&set) != RFSYM_OK) return 1;
  for (const bench::Name& n : bench::corpusNames()) ::addSymbol(set, n.name, n.value);

  std::vector<Kind> kinds;
  for (std::size_t v = 0; v < bench::kVariations; ++v) {
    auto variation = static_cast<bench::Variation>(v);
    Kind kind{bench::variationName(variation), {}, {}, {}};
    for (std::size_t k = 0; k < bench::kFreshSpellings; ++k)
      for (std::size_t i = 0; i < bench::corpus().size(); ++i)
        kind.texts.push_back(bench::variedSpelling(variation, k, i));
    kinds.push_back(std::move(kind));
  }
  Kind sized{"lengths 5..200, middle", {}, {}, {}};
  for (std::size_t k = 0; k < bench::kFreshSpellings; ++k)
    for (std::size_t n = bench::kShortest; n <= bench::kLongest; ++n)
      sized.texts.push_back(bench::sizedSpelling(k, n));
  kinds.push_back(std::move(sized));
  std::vector<std::string> seen;
  for (const bench::Entry& e : bench::corpus()) seen.push_back(e.text);
  const int seenPasses = static_cast<int>(kinds[0].texts.size() / seen.size());

  if (instructions >= 0) {
    // As in the timed rounds: the corpus kept, the kind met before in a
    // pass of its own, then one pass on and one off.
    // Kind 4 is the corpus, seen before.
    const auto k = static_cast<std::size_t>(instructions);
    if (k > kinds.size()) return 2;
    const Kind& kind = k < kinds.size() ? kinds[k] : Kind{"a text seen before", seen, {}, {}};
    double sum = 0.0;
    rfsym::defaultEngine().keepHostTexts = true;
    for (int p = 0; p < 2; ++p) pass(set, seen, sum);
    pass(set, kind.texts, sum);
    countedOn(set, kind.texts, sum);
    countedOff(set, kind.texts, sum);
    std::printf("%s\t%zu\n", kind.name.c_str(), kind.texts.size());
    volatile double keep = sum;
    (void)keep;
    return ::closeSymbols(set) == RFSYM_OK ? 0 : 1;
  }

  // Each round times every kind on and off three times, the order turning
  // from time to time, and keeps the quickest of each: a pass that another
  // process interrupted does not make a round.
  rfsym::Engine& engine = rfsym::defaultEngine();
  double sum = 0.0;
  std::vector<double> seenOff, seenOn;
  auto seenPass = [&] {
    double ns = 0.0;
    for (int p = 0; p < seenPasses; ++p) ns += pass(set, seen, sum);  // as many texts
    return ns / seenPasses;
  };
  constexpr int kTimes = 3;
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t j = 0; j <= kinds.size(); ++j) {
      double best[2] = {1e300, 1e300};
      for (int t = 0; t < kTimes * 2; ++t) {
        bool on = (t + r + static_cast<int>(j) + t / 2) % 2 == 1;
        engine.keepHostTexts = on;
        double ns = j < kinds.size() ? pass(set, kinds[j].texts, sum) : seenPass();
        best[on] = std::min(best[on], ns);
      }
      if (j < kinds.size()) {
        kinds[j].off.push_back(best[0]);
        kinds[j].on.push_back(best[1]);
      } else {
        seenOff.push_back(best[0]);
        seenOn.push_back(best[1]);
      }
    }
  }
  engine.keepHostTexts = true;
  const std::size_t keptAfter = engine.texts.size();

  std::printf("Kept texts on and off in alternation: %d rounds of the quickest of %d passes each; "
              "ratio on/off within each round, target: the median of the rounds <= 1.05 for a "
              "text never seen\n",
              rounds, kTimes);
  std::printf(kHeader, "ns per text", "off", "on", "on/off", "quartiles", "range", ">1.05", "");
  for (const Kind& kind : kinds) report(kind.name.c_str(), kind.off, kind.on, 1.05);
  report("a text seen before", seenOff, seenOn, 0);
  std::printf("  texts kept after all rounds: %zu (the %zu corpus texts seen before)\n", keptAfter,
              seen.size());

  // The lookup alone, contender by contender.
  std::vector<Contender> contenders;
  contenders.push_back({"every word (the engine's)", rfsym::expression::textHash, {}, {}, 0});
  contenders.push_back({"ends only (the former)", endsHash, {}, {}, 0});
#ifdef RFSYM_BENCH_XXH3
  contenders.push_back({"XXH3 (libxxhash)", xxh3, {}, {}, 0});
#endif
  for (Contender& c : contenders) {
    for (const std::string& t : seen) c.cache.insert(t, c.hash(t), rfsym::expression::compileProgram(t));
    c.ns.resize(kinds.size() + 1);
  }
  const int lookupPasses = rounds < 10 ? 1 : 20;
  for (int r = 0; r < rounds; ++r)
    for (std::size_t j = 0; j < contenders.size(); ++j) {
      Contender& c = contenders[(j + static_cast<std::size_t>(r)) % contenders.size()];
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        double ns = 0.0;
        for (int p = 0; p < lookupPasses; ++p) ns += lookups(c, kinds[k].texts);
        c.ns[k].push_back(ns / lookupPasses);
      }
      double ns = 0.0;
      for (int p = 0; p < lookupPasses * seenPasses; ++p) ns += lookups(c, seen);
      c.ns[kinds.size()].push_back(ns / (lookupPasses * seenPasses));
    }
  std::printf("\nThe lookup alone (hash, find, once-seen filter), contenders in alternation: "
              "median ns per text, quartiles\n  %-26s", "");
  for (const Contender& c : contenders) std::printf(" %28s", c.name.c_str());
  std::printf("\n");
  for (std::size_t k = 0; k <= kinds.size(); ++k) {
    std::printf("  %-26s", k < kinds.size() ? kinds[k].name.c_str() : "a text seen before");
    for (const Contender& c : contenders) {
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.2f (%.2f..%.2f)", quantile(c.ns[k], 0.5),
                    quantile(c.ns[k], 0.25), quantile(c.ns[k], 0.75));
      std::printf(" %28s", cell);
    }
    std::printf("\n");
  }
  std::printf("  %-26s", "taken for seen, never seen");
  for (const Contender& c : contenders) std::printf(" %28zu", c.falseSeen);
  std::printf("\n");
  volatile double keep = sum;
  (void)keep;
  return ::closeSymbols(set) == RFSYM_OK ? 0 : 1;
}
