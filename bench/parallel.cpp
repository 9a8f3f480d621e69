// rfsym_parallel: a frequency sweep of the patch antenna set split over 1, 2,
// 4, ... threads up to the machine's cores, one engine per thread.  Each
// thread opens the set into an engine of its own and sweeps its share of the
// points: set the frequency, recalculate, read the values the host shows.
// The total work is the same for every thread count, so the speed-up is the
// one-thread time over the time with T threads.
//
//   rfsym_parallel [--quick] [--runs N] [--points N] [--threads T] [--pin] [--control]
//                  [SET_FILE]
//
// --pin puts thread k on CPU k.  --control runs the same split with a loop of
// plain arithmetic in place of the library (no memory, no sharing at all):
// the machine's own ceiling for the speed-up.  --threads T measures T threads
// only (and one, for the speed-up).  The table gives the median of the runs
// with the fastest and slowest run, and the CPU time per point of the
// threads themselves: flat where nothing is shared on the hot path, even
// when other load on the machine holds the wall-clock speed-up down.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rfsym.h"
#include "timing.h"

namespace {

struct Options {
  bool quick = false;
  bool pin = false;
  bool control = false;
  int runs = 7;
  int threads = 0;  // 0: 1, 2, 4, ... up to the cores
  long points = 200000;
  std::string set = RFSYM_PATCH_SET;
};

// What one thread reads at its points, folded into one number that the
// single-threaded run must give too.
struct Share {
  long first = 0, count = 0;
  double checksum = 0;
  double cpuSeconds = 0;
  bool ok = false;
};

double frequencyOf(void* user) { return *static_cast<double*>(user); }

// The frequency of point i: the sweep runs 1 to 5 GHz, the range of the
// set's measured table.
double pointFrequency(long i, long total) {
  return 1.0 + 4.0 * static_cast<double>(i) / static_cast<double>(total);
}

// The control: arithmetic of about the cost of one point, nothing else.
void arithmetic(long total, Share& share) {
  double sum = 0;
  double start = rfsym::bench::cpuSeconds();
  for (long i = share.first; i < share.first + share.count; ++i) {
    double x = pointFrequency(i, total);
    for (int k = 0; k < 40; ++k) x = std::sqrt(x * 1.000001 + 0.5) + std::sin(x);
    sum += x;
  }
  share.cpuSeconds = rfsym::bench::cpuSeconds() - start;
  share.checksum = sum;
  share.ok = true;
}

void sweep(const Options& o, long total, Share& share) {
  rfsym_engine* e = rfsym_engine_new();
  if (!e) return;
  double ghz = 1.0;
  int set = -1;
  if (rfsym_FreqFunction(e, frequencyOf, &ghz) != RFSYM_OK ||
      rfsym_openSymbols(e, o.set.c_str(), &set) != RFSYM_OK) {
    rfsym_engine_free(e);
    return;
  }
  const char* shown[] = {"erf", "tand", "theta", "alphad"};
  double sum = 0;
  bool ok = true;
  double start = rfsym::bench::cpuSeconds();
  for (long i = share.first; i < share.first + share.count; ++i) {
    ghz = pointFrequency(i, total);
    ok &= rfsym_recalculateSymbols(e, set) == RFSYM_OK;
    for (const char* name : shown) {
      double v = 0;
      ok &= rfsym_getSymbolValue(e, set, name, &v) == RFSYM_OK;
      sum += v;
    }
  }
  share.cpuSeconds = rfsym::bench::cpuSeconds() - start;
  char message[RFSYM_MESSAGE_LENGTH + 1];
  ok &= rfsym_getLastErrorMsg(e, message, sizeof message) == 0;  // no point failed
  share.checksum = sum;
  share.ok = ok;
  rfsym_engine_free(e);
}

struct Run {
  double wall = 0;   // seconds
  double cpu = 0;    // seconds of thread CPU time, all threads
  double checksum = 0;
  bool ok = true;
};

Run runOnce(const Options& o, int threads) {
  std::vector<Share> shares(static_cast<std::size_t>(threads));
  long per = o.points / threads, rest = o.points % threads, next = 0;
  for (int k = 0; k < threads; ++k) {
    shares[k].first = next;
    shares[k].count = per + (k < rest ? 1 : 0);
    next += shares[k].count;
  }
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      if (o.pin) {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        CPU_SET(k % static_cast<int>(std::thread::hardware_concurrency()), &cpus);
        pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
      }
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      if (o.control) arithmetic(o.points, shares[k]);
      else sweep(o, o.points, shares[k]);
    });
  }
  while (ready.load() < threads) std::this_thread::yield();
  auto start = std::chrono::steady_clock::now();
  go.store(true);
  for (std::thread& t : pool) t.join();
  Run r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const Share& s : shares) {
    r.cpu += s.cpuSeconds;
    r.checksum += s.checksum;
    r.ok &= s.ok;
  }
  return r;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--quick") {
      o.quick = true;
      o.runs = 1;
      o.points = 2000;
    } else if (a == "--control") {
      o.control = true;
    } else if (a == "--pin") {
      o.pin = true;
    } else if (a == "--threads" && i + 1 < argc) {
      o.threads = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--runs" && i + 1 < argc) {
      o.runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--points" && i + 1 < argc) {
      o.points = std::max(1L, std::atol(argv[++i]));
    } else {
      o.set = a;
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts;
  for (int t = 1; t < cores; t *= 2) counts.push_back(t);
  counts.push_back(cores);
  if (o.quick) counts = {1, std::min(2, cores)};
  if (o.threads > 1) counts = {1, o.threads};
  if (o.threads == 1) counts = {1};

  std::printf("%s of %ld points%s%s, %d run%s each%s\n\n", o.control ? "Control loop" : "Sweep",
              o.points, o.control ? "" : " of ", o.control ? "" : o.set.c_str(), o.runs,
              o.runs == 1 ? "" : "s", o.pin ? ", thread k on CPU k" : "");
  std::printf("| threads | median (s) | fastest .. slowest (s) | speed-up | target 0.8 x T | "
              "CPU time per point (us) |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  double oneThread = 0, reference = 0;
  bool allOk = true;
  for (int threads : counts) {
    std::vector<double> walls, cpus;
    for (int r = 0; r < o.runs; ++r) {
      Run run = runOnce(o, threads);
      // Every split must read what one thread reads: the same values in the
      // same sum up to the order of adding the shares.
      if (threads == 1 && r == 0) reference = run.checksum;
      bool same = run.ok && std::abs(run.checksum - reference) <= 1e-9 * std::abs(reference);
      allOk &= same;
      walls.push_back(run.wall);
      cpus.push_back(run.cpu);
    }
    double m = rfsym::bench::median(walls);
    if (threads == 1) oneThread = m;
    double speedUp = oneThread / m;
    std::printf("| %d | %.3f | %.3f .. %.3f | %.2f | %s | %.2f |\n", threads, m,
                *std::min_element(walls.begin(), walls.end()),
                *std::max_element(walls.begin(), walls.end()), speedUp,
                speedUp >= 0.8 * threads ? "met" : "missed",
                rfsym::bench::median(cpus) / static_cast<double>(o.points) * 1e6);
  }
  if (!allOk) {
    std::fprintf(stderr, "rfsym_parallel: a split read other values than one thread\n");
    return 1;
  }
  return 0;
}
