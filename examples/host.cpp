// host.cpp -- the host of examples/host.c, written against the C++ interface.
//
// It opens a set bound to a file in an engine of its own, defines a few
// quantities, gives the engine a lambda as its frequency, evaluates, changes
// the frequency and recalculates, saves, and reads the saved file again.  A
// failure is an rfsym::Error: its code and message are printed and the
// program ends with exit status 1.
//
//   host_cpp [FILE]      FILE is the symbol file to write (default: host.sym)
//
// Build it against an installed library with either of
//   c++ -std=c++17 host.cpp $(pkg-config --cflags --libs rfsym) -o host_cpp
//   cmake -S examples/host-cmake -B build-host   (find_package(rfsym))
#include <cmath>
#include <cstdio>
#include <string>

#include "rfsym.hpp"

namespace {

// Reports a value that differs from the one the model must give.
bool near(double value, double wanted, const char* what) {
  if (std::fabs(value - wanted) <= 1e-9 * std::fabs(wanted)) return true;
  std::fprintf(stderr, "host: %s is %.15g, expected %.15g\n", what, value, wanted);
  return false;
}

bool checkValues(rfsym::Set& set, double ghz, double guideA) {
  double lambda0 = 299792458.0 / (ghz * 1e9) * 1000.0;
  double a = set.value("a"), w = set.value("w");
  std::printf("at %g GHz: guide a = %g mm, patch width w = %.6f mm\n", ghz, a, w);
  return near(a, guideA, "a") && near(w, lambda0 / 2.0 * std::sqrt(2.0 / 5.4), "w");
}

bool run(const std::string& file) {
  rfsym::Engine engine;
  double ghz = 10.0;
  engine.onFrequency([&ghz] { return ghz; });  // reads the host's state only
  {
    rfsym::Set set(engine, file);
    set.clear();  // start afresh
    set.add("f", "FREQ()");
    set.add("er", "4.4 ; substrate permittivity");
    set.add("lambda0", "C0()/(f*1E9)*1000");
    set.add("a", "A_RECT(f)");
    set.add("w", "lambda0/2*SQRT(2/(er+1))");
    if (!checkValues(set, ghz, 22.86)) return false;
    double quarter = set.evaluate("lambda0/(4*SQRT(eps))", {{"eps", 4.4}});
    std::printf("w/a = %.6f, quarter wave in the substrate = %.6f mm\n", set.calculate("w/a"),
                quarter);
    ghz = 2.4;  // the values follow only after a recalculation
    set.recalculate();
    if (!checkValues(set, ghz, 109.22)) return false;

    // A refused definition in the status form: the code says why.
    if (set.tryAdd("bad", "w/(er-er)") != RFSYM_FAILED ||
        engine.lastError().code != RFSYM_ERR_DIVISION_BY_ZERO) {
      std::fprintf(stderr, "host: a division by zero was not reported as such\n");
      return false;
    }
    set.save();
  }  // the set is closed here
  rfsym::Set back(engine, file);
  if (back.size() != 5 || back.expression("er") != "4.4; substrate permittivity") {
    std::fprintf(stderr, "host: read back %d symbols, er=%s\n", back.size(),
                 back.expression("er").c_str());
    return false;
  }
  std::printf("read back %d symbols from %s\n", back.size(), file.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file = argc > 1 ? argv[1] : "host.sym";
  try {
    if (!run(file)) return 1;
  } catch (const rfsym::Error& e) {
    std::fprintf(stderr, "host: %s\n", e.what());  // code, message and where, on one line
    return 1;
  }
  std::printf("saved %s\n", file.c_str());
  return 0;
}
