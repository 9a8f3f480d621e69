// functions.cpp -- functions of the host's own, from C++.
//
// Registers DB (the arity taken from the lambda) and RSS (any number of
// arguments), evaluates a set that uses them, sweeps it over frequency,
// switches on the rf library, and shows the failures: a function that
// throws, and a call with the wrong count.
//
//   functions_cpp
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "rfsym.hpp"

int main() {
  rfsym::Engine engine;
  double ghz = 1.0;
  engine.onFrequency([&] { return ghz; });
  engine.defineFunction("DB", [](double p) {
    if (!(p > 0)) throw std::domain_error("p must be > 0");
    return 10 * std::log10(p);
  });
  engine.defineFunction("RSS", 1, RFSYM_MAX_FUNCTION_ARGUMENTS, [](rfsym::Engine::Arguments a) {
    double s = 0;
    for (double x : a) s += x * x;
    return std::sqrt(s);
  });

  rfsym::Set set(engine);
  set.add("ratio", "POW10(-0.006*FREQ())");
  set.add("loss_db", "-DB(ratio)");
  set.add("spread", "RSS(0.1, 0.2, 0.2)");
  std::printf("spread %.3f\n", set.value("spread"));
  for (ghz = 2; ghz <= 8; ghz += 2) {
    set.recalculate();
    std::printf("loss at %.0f GHz: %.4f dB\n", ghz, set.value("loss_db"));
  }

  engine.useFunctions("rf");
  std::printf("SQR(3) with the rf library: %g\n", set.calculate("SQR(3)"));

  for (const char* text : {"DB(0)", "DB(1,2)"}) {
    try {
      set.calculate(text);
    } catch (const rfsym::Error& e) {
      std::printf("%-8s fails: code %d, %s (%s)\n", text, e.code(), e.message().c_str(),
                  e.reason().c_str());
    }
  }
  return 0;
}
