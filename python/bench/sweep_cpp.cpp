// The patch sweep as a C++ host writes it over the handle interface: the
// reference the Python package's sweep is measured against.
//   rfsym_python_bench_sweep MODEL POINTS REPEATS
// Prints the best time per sweep in seconds.
#include <rfsym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double answer(void* user) { return *static_cast<double*>(user); }

double sweepOnce(const char* path, int points) {
  auto start = std::chrono::steady_clock::now();
  rfsym_engine* e = rfsym_engine_new();
  double f = 2.45;
  rfsym_FreqFunction(e, &answer, &f);
  int set = -1, count = 0;
  rfsym_openSymbols(e, path, &set);
  rfsym_getSymbolsCount(e, set, &count);
  std::vector<double> out(static_cast<std::size_t>(points) * count);
  char message[256];
  rfsym_getLastErrorMsg(e, message, sizeof message);
  for (int i = 0; i < points; ++i) {
    f = 1.0 + 5.0 * i / (points - 1);
    rfsym_recalculateSymbols(e, set);
    int code = rfsym_getLastErrorMsg(e, message, sizeof message);
    double* row = &out[static_cast<std::size_t>(i) * count];
    if (code != 0 && code != 20 && (code < 101 || code > 109)) continue;
    for (int j = 0; j < count; ++j) rfsym_getSymbolValueX(e, set, j, &row[j]);
  }
  rfsym_engine_free(e);
  std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
  if (out[out.size() - 1] == 0.0) std::fputs("unexpected zero\n", stderr);
  return d.count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: rfsym_python_bench_sweep MODEL POINTS REPEATS\n", stderr);
    return 2;
  }
  int points = std::atoi(argv[2]), repeats = std::atoi(argv[3]);
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) best = std::min(best, sweepOnce(argv[1], points));
  std::printf("%.6f\n", best);
  return 0;
}
