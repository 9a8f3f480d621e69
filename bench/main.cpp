// rfsym_bench: checks that the engines agree on the corpus, runs every
// benchmark and prints the summary table.
//
//   rfsym_bench [--quick] [Google Benchmark flags]
//
// --quick runs each scaling family at its smallest size only: the test run
// that keeps the benchmarks from rotting, not a measurement.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <iostream>

#include "alternation.h"
#include "benchmarks.h"
#include "summary.h"

namespace {

// Removes flag from the arguments; whether it was there.
bool takeFlag(int& argc, char** argv, const char* flag) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return found;
}

// Colours only on a terminal, and not when the flag turns them off (the
// library's own flag reaches only its default reporter).
benchmark::ConsoleReporter::OutputOptions consoleOptions(int argc, char** argv) {
  using benchmark::ConsoleReporter;
  bool color = isatty(STDOUT_FILENO) != 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--benchmark_color=false") == 0) color = false;
  }
  return color ? ConsoleReporter::OO_ColorTabular : ConsoleReporter::OO_Tabular;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rfsym::bench;
  bool quick = takeFlag(argc, argv, "--quick");
  SummaryReporter reporter(consoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (checkCorpus(std::cout) != 0) return 1;
  registerOneShot();
  registerScaling(quick);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.print(std::cout);
  runAlternation(std::cout, quick ? 1 : 9, quick ? 1 : 200);
  return reporter.failed() ? 1 : 0;
}
