// rfsym_gate: two builds of the library in one process, timed in
// alternation on the same work, so that a change is measured against the
// code before it on the same machine at the same moment.
//
//   rfsym_gate BEFORE.so AFTER.so [--rounds N] [--only TEXT] [--quick]
//
// --only keeps the workloads whose names contain TEXT ("one-shot",
// "recalculation", "sweep", "repeated").
//
// Each library is loaded with RTLD_LOCAL and reached through its C exports
// only, so the two keep their own default engines.  Every round times each
// workload in both, the order of the two changing from round to round; the
// table gives each library's median and its fastest and slowest round, and
// the median and range of the per-round ratios after / before.  Both must
// give the same bits: the run stops when they do not.
#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"
#include "spelling.h"

namespace {

using rfsym::bench::corpus;
using rfsym::bench::corpusNames;

double gFrequency = 1.0;
double hostFrequency() { return gFrequency; }

// The exports the workloads call, from one loaded library.
struct Library {
  std::string path;
  void* handle = nullptr;
  int (*openSymbols)(const char*, int*) = nullptr;
  int (*newSymbols)(int*) = nullptr;
  int (*closeSymbols)(int) = nullptr;
  int (*addSymbol)(int, const char*, const char*) = nullptr;
  int (*recalculateSymbols)(int) = nullptr;
  int (*setSymbolValueX)(int, int, double) = nullptr;
  int (*getSymbolValueX)(int, int, double*) = nullptr;
  int (*calculateExpression)(int, const char*, double*) = nullptr;
  void (*freqFunction)(double (*)()) = nullptr;
};

template <class F>
void bind(Library& l, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(l.handle, name));
  if (!f) {
    std::fprintf(stderr, "rfsym_gate: %s has no %s\n", l.path.c_str(), name);
    std::exit(2);
  }
}

Library load(const std::string& path) {
  Library l;
  l.path = path;
  l.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!l.handle) {
    std::fprintf(stderr, "rfsym_gate: %s\n", dlerror());
    std::exit(2);
  }
  bind(l, l.openSymbols, "openSymbols");
  bind(l, l.newSymbols, "newSymbols");
  bind(l, l.closeSymbols, "closeSymbols");
  bind(l, l.addSymbol, "addSymbol");
  bind(l, l.recalculateSymbols, "recalculateSymbols");
  bind(l, l.setSymbolValueX, "setSymbolValueX");
  bind(l, l.getSymbolValueX, "getSymbolValueX");
  bind(l, l.calculateExpression, "calculateExpression");
  bind(l, l.freqFunction, "FreqFunction");
  l.freqFunction(hostFrequency);
  return l;
}

// ---- Work ---------------------------------------------------------------------

std::string directory() {
  static std::string d = [] {
    char pattern[] = "/tmp/rfsym-gate-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::exit(2);
    return std::string(made);
  }();
  return d;
}

// The files written, removed with the directory at the end.
std::vector<std::string>& written() {
  static std::vector<std::string> files;
  return files;
}

void removeWritten() {
  for (const std::string& f : written()) std::remove(f.c_str());
  rmdir(directory().c_str());
}

std::string sym(std::size_t i) { return "s" + std::to_string(i); }

// n symbols, each but the first three over one to three earlier ones; with
// freqEvery > 0 every freqEvery-th asks for the frequency as well.
std::string chainFile(std::size_t n, std::size_t freqEvery) {
  std::string text = ">  -1  -1  -1  -1  -1\n";
  for (std::size_t i = 0; i < n; ++i) {
    std::string e;
    if (i < 3) {
      e = std::to_string(i + 1) + ".25";
    } else {
      switch (i % 4) {
        case 0: e = sym(i - 1) + "*0.5+1.5"; break;
        case 1: e = "(" + sym(i - 1) + "+" + sym(i - 2) + ")*0.25+2"; break;
        case 2: e = "MAX(" + sym(i - 1) + "," + sym(i / 2 % 64) + ")*0.5-" + sym(i - 3) + "*0.125+3"; break;
        default: e = sym(i - 1) + "*0.5+" + sym(i / 2 % 64) + "*0.25"; break;
      }
      if (freqEvery && i % freqEvery == 0) e += "+FREQ()*0.001";
    }
    text += sym(i) + "=" + e + "\n";
  }
  std::string path = directory() + "/chain" + std::to_string(n) + "_" + std::to_string(freqEvery) + ".sym";
  std::ofstream(path) << text;
  written().push_back(path);
  return path;
}

using Clock = std::chrono::steady_clock;

// One timed piece of work on one library: nanoseconds per item, and a value
// both libraries must agree on.
struct Timed {
  double ns = 0.0;
  double check = 0.0;
};

class Workload {
 public:
  virtual ~Workload() = default;
  virtual const char* name() const = 0;
  virtual const char* unit() const = 0;
  virtual void prepare(Library& l, int which) = 0;
  virtual Timed run(Library& l, int which, int round) = 0;
};

// The corpus in a fresh spelling at each pass: no text is one either
// library has seen, so every text is read once.
class OneShot : public Workload {
 public:
  explicit OneShot(int passes) : passes_(passes) {}
  const char* name() const override { return "one-shot, varied unseen texts"; }
  const char* unit() const override { return "ns per text"; }
  void prepare(Library& l, int which) override {
    l.newSymbols(&set_[which]);
    for (const rfsym::bench::Name& n : corpusNames()) l.addSymbol(set_[which], n.name, n.value);
  }
  Timed run(Library& l, int which, int round) override {
    const std::size_t entries = corpus().size();
    double sum = 0.0;
    auto start = Clock::now();
    for (int p = 0; p < passes_; ++p) {
      std::size_t k = static_cast<std::size_t>(round * passes_ + p) % rfsym::bench::kFreshSpellings;
      for (std::size_t i = 0; i < entries; ++i) {
        double v = 0.0;
        l.calculateExpression(set_[which], rfsym::bench::freshSpelling(k, i).c_str(), &v);
        sum += v;
      }
    }
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return {ns / static_cast<double>(entries * static_cast<std::size_t>(passes_)), sum};
  }

 private:
  int passes_;
  int set_[2] = {-1, -1};
};

// One corpus text again and again: the library's kept form of it.
class Repeated : public Workload {
 public:
  explicit Repeated(int times) : times_(times) {}
  const char* name() const override { return "a repeated text"; }
  const char* unit() const override { return "ns per evaluation"; }
  void prepare(Library& l, int which) override {
    l.newSymbols(&set_[which]);
    for (const rfsym::bench::Name& n : corpusNames()) l.addSymbol(set_[which], n.name, n.value);
  }
  Timed run(Library& l, int which, int) override {
    const char* text = corpus()[corpus().size() / 2].text;
    double sum = 0.0;
    auto start = Clock::now();
    for (int t = 0; t < times_; ++t) {
      double v = 0.0;
      l.calculateExpression(set_[which], text, &v);
      sum += v;
    }
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return {ns / times_, sum};
  }

 private:
  int times_;
  int set_[2] = {-1, -1};
};

// The host changes the first symbol's value: the set recalculates in full.
class Recalculation : public Workload {
 public:
  Recalculation(std::size_t n, int times) : n_(n), times_(times), name_("recalculation, n = " + std::to_string(n)) {}
  const char* name() const override { return name_.c_str(); }
  const char* unit() const override { return "ns per symbol"; }
  void prepare(Library& l, int which) override {
    if (path_.empty()) path_ = chainFile(n_, 0);
    if (l.openSymbols(path_.c_str(), &set_[which]) != 0) std::exit(2);
  }
  Timed run(Library& l, int which, int) override {
    double v = 1.25;
    auto start = Clock::now();
    for (int t = 0; t < times_; ++t) {
      v = v == 1.25 ? 1.5 : 1.25;
      l.setSymbolValueX(set_[which], 0, v);
    }
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    double last = 0.0;
    l.getSymbolValueX(set_[which], static_cast<int>(n_ - 1), &last);
    return {ns / (static_cast<double>(times_) * static_cast<double>(n_)), last};
  }

 private:
  std::size_t n_;
  int times_;
  std::string name_, path_;
  int set_[2] = {-1, -1};
};

// The host's sweep: a frequency, a recalculation, at each point, over 10^4
// symbols of which a tenth ask for the frequency.
class Sweep : public Workload {
 public:
  explicit Sweep(int points) : points_(points) {}
  const char* name() const override { return "sweep, 10^4 symbols, a tenth on FREQ()"; }
  const char* unit() const override { return "ns per point"; }
  void prepare(Library& l, int which) override {
    static const std::string path = chainFile(10000, 10);
    if (l.openSymbols(path.c_str(), &set_[which]) != 0) std::exit(2);
  }
  Timed run(Library& l, int which, int) override {
    double sum = 0.0;
    auto start = Clock::now();
    for (int p = 0; p < points_; ++p) {
      gFrequency = 1.0 + 0.001 * p;
      l.recalculateSymbols(set_[which]);
    }
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    l.getSymbolValueX(set_[which], 9999, &sum);
    return {ns / points_, sum};
  }

 private:
  int points_;
  int set_[2] = {-1, -1};
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rfsym_gate BEFORE.so AFTER.so [--rounds N] [--only TEXT] [--quick]\n");
    return 2;
  }
  int rounds = 11;
  bool quick = false;
  std::string only;  // the workloads whose names contain it
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
    else if (std::strcmp(argv[i], "--quick") == 0) quick = true;
  }
  if (quick) rounds = 2;
  Library lib[2] = {load(argv[1]), load(argv[2])};
  std::vector<std::unique_ptr<Workload>> work;
  work.push_back(std::make_unique<OneShot>(quick ? 1 : 4));
  work.push_back(std::make_unique<Repeated>(quick ? 1000 : 200000));
  work.push_back(std::make_unique<Recalculation>(1000, quick ? 10 : 4000));
  work.push_back(std::make_unique<Recalculation>(100000, quick ? 1 : 40));
  work.push_back(std::make_unique<Sweep>(quick ? 2 : 200));
  work.erase(std::remove_if(work.begin(), work.end(),
                            [&](const std::unique_ptr<Workload>& w) {
                              return std::string(w->name()).find(only) == std::string::npos;
                            }),
             work.end());
  for (auto& w : work)
    for (int which = 0; which < 2; ++which) w->prepare(lib[which], which);
  // ns[w][which][round]
  std::vector<std::vector<std::vector<double>>> ns(work.size(), std::vector<std::vector<double>>(2));
  int failed = 0;
  for (int round = 0; round < rounds + 1; ++round) {  // round 0 warms up
    for (std::size_t w = 0; w < work.size(); ++w) {
      Timed t[2];
      for (int k = 0; k < 2; ++k) {
        int which = (round + static_cast<int>(w) + k) % 2;
        t[which] = work[w]->run(lib[which], which, round);
      }
      if (std::memcmp(&t[0].check, &t[1].check, sizeof(double)) != 0) {
        std::fprintf(stderr, "rfsym_gate: %s: the libraries disagree: %.17g and %.17g\n",
                     work[w]->name(), t[0].check, t[1].check);
        failed = 1;
      }
      if (round == 0) continue;
      for (int which = 0; which < 2; ++which) ns[w][which].push_back(t[which].ns);
    }
  }
  int cpu = sched_getcpu();
  std::printf("%d rounds on CPU %d, the order alternated\n", rounds, cpu);
  std::printf("| workload | unit | before: median (fastest .. slowest) | after: median (fastest .. slowest) | after / before: median (range of rounds) |\n");
  std::printf("|---|---|---:|---:|---:|\n");
  for (std::size_t w = 0; w < work.size(); ++w) {
    std::vector<double> ratio;
    for (int r = 0; r < rounds; ++r) ratio.push_back(ns[w][1][r] / ns[w][0][r]);
    auto cell = [](const std::vector<double>& v) {
      char b[96];
      std::snprintf(b, sizeof b, "%.1f (%.1f .. %.1f)", median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()));
      return std::string(b);
    };
    std::printf("| %s | %s | %s | %s | %.3f (%.3f .. %.3f) |\n", work[w]->name(), work[w]->unit(),
                cell(ns[w][0]).c_str(), cell(ns[w][1]).c_str(), median(ratio),
                *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
  }
  removeWritten();
  return failed;
}
