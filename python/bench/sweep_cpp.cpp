// The patch sweep as a C++ host writes it over the handle interface: the
// reference the Python package's sweep is measured against.
//   rfsym_python_bench_sweep MODEL POINTS REPEATS
// Prints the best CPU time per sweep in seconds.
#include <rfsym.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double answer(void* user) { return *static_cast<double*>(user); }

// CPU time of the process: on a shared machine, time spent waiting for a
// core is not the sweep's.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double sweepOnce(const char* path, int points) {
  double start = cpuSeconds();
  rfsym_engine* e = rfsym_engine_new();
  double f = 2.45;
  rfsym_FreqFunction(e, &answer, &f);
  int set = -1, count = 0;
  rfsym_openSymbols(e, path, &set);
  rfsym_getSymbolsCount(e, set, &count);
  std::vector<double> out(static_cast<std::size_t>(points) * count);
  char message[RFSYM_MESSAGE_LENGTH + 1];
  rfsym_getLastErrorMsg(e, message, sizeof message);
  for (int i = 0; i < points; ++i) {
    f = 1.0 + 5.0 * i / (points - 1);
    rfsym_recalculateSymbols(e, set);
    int code = rfsym_getLastErrorMsg(e, message, sizeof message);
    double* row = &out[static_cast<std::size_t>(i) * count];
    if (code != 0 && !RFSYM_IS_WARNING(code)) continue;
    for (int j = 0; j < count; ++j) rfsym_getSymbolValueX(e, set, j, &row[j]);
  }
  rfsym_engine_free(e);
  double seconds = cpuSeconds() - start;
  if (out[out.size() - 1] == 0.0) std::fputs("unexpected zero\n", stderr);
  return seconds;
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
