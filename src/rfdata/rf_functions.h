// The functions of the "rf" library, one per row of its table, and the
// helpers they share.  Every function has the row's calling form: it reads
// count arguments (the caller has checked count against the row's minimum
// and maximum), stores the value in *result and returns 0, or returns 1
// with *reason set to a text of static storage that names the argument at
// fault.  None of them allocates, throws or returns a NaN or an infinity.
#pragma once

#include <cmath>

#include "rfdata/rfdata.h"

namespace rfsym::rfdata::rf {

using Call = int(const double* args, int count, double* result, const char** reason);

inline constexpr double kEta0 = kMu0 * kC0;  // wave impedance of free space, ohm

// A text naming the argument that is not a finite number.
#define RFSYM_NOT_FINITE(name) name " must be a finite number"

// 1 with the reason, for the early returns of the argument checks.
inline int refuse(const char** reason, const char* text) {
  *reason = text;
  return 1;
}

// The value as the result when it is a finite number; otherwise a failure
// with the reason given (an overflow, a formula that broke down).
inline int give(double value, double* result, const char** reason, const char* otherwise) {
  if (!std::isfinite(value)) return refuse(reason, otherwise);
  *result = value;
  return 0;
}

// True when the first count arguments are finite; otherwise false with the
// reason of the first that is not (names[i] is the text for argument i).
inline bool finite(const double* args, int count, const char* const* names, const char** reason) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(args[i])) {
      *reason = names[i];
      return false;
    }
  return true;
}

inline bool wholeIn(double x, double low, double high) {
  return x >= low && x <= high && std::floor(x) == x;
}

// K(k) / K(k'), the ratio of complete elliptic integrals of the first kind
// of the modulus k and of its complement kp = sqrt(1 - k^2), for 0 < k < 1.
// Both are passed so that a caller who has kp without cancellation keeps its
// accuracy where k is close to 1.
double ellipticRatio(double k, double kp);

// The m-th positive zero of J_n and of J_n' (n >= 0 whole, m >= 1), or NaN
// when it cannot be computed.
double besselZero(int n, int m);
double besselPrimeZero(int n, int m);

// elementary functions and dB conversions (rf_math.cpp)
Call ln, log2, sinh, cosh, tanh, asinh, acosh, atanh, hypot, sqr, cbrt, floor, ceil, mod;
Call db10, db20, undb10, undb20;
// special functions (rf_special.cpp)
Call ellipk, besselj, besseljzero, besseljpzero;
// transmission lines and surface losses (rf_lines.cpp)
Call msz0, mseeff, mseeff_f, slz0, coaxz0, cpwz0, cpweeff, skind, rsurf;
// waveguides (rf_guides.cpp)
Call fcrect, fctecirc, fctmcirc, lamg;

}  // namespace rfsym::rfdata::rf
