// The elementary functions of the rf library and its dB conversions.
#include <cmath>

#include "rfdata/rf_functions.h"

namespace rfsym::rfdata::rf {
namespace {

const char* const kX[] = {RFSYM_NOT_FINITE("x")};
const char* const kXY[] = {RFSYM_NOT_FINITE("x"), RFSYM_NOT_FINITE("y")};
const char* const kP[] = {RFSYM_NOT_FINITE("p")};
const char* const kV[] = {RFSYM_NOT_FINITE("v")};
const char* const kD[] = {RFSYM_NOT_FINITE("d")};

constexpr const char* kXOverflows = "x is too large: the result overflows";

}  // namespace

int ln(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  if (!(a[0] > 0)) return refuse(why, "x must be > 0");
  return give(std::log(a[0]), r, why, kXOverflows);
}

int log2(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  if (!(a[0] > 0)) return refuse(why, "x must be > 0");
  return give(std::log2(a[0]), r, why, kXOverflows);
}

int sinh(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(std::sinh(a[0]), r, why, kXOverflows);
}

int cosh(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(std::cosh(a[0]), r, why, kXOverflows);
}

int tanh(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(std::tanh(a[0]), r, why, kXOverflows);
}

int asinh(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(std::asinh(a[0]), r, why, kXOverflows);
}

int acosh(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  if (!(a[0] >= 1)) return refuse(why, "x must be >= 1");
  return give(std::acosh(a[0]), r, why, kXOverflows);
}

int atanh(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  if (!(a[0] > -1 && a[0] < 1)) return refuse(why, "x must lie strictly between -1 and 1");
  return give(std::atanh(a[0]), r, why, kXOverflows);
}

int hypot(const double* a, int, double* r, const char** why) {
  if (!finite(a, 2, kXY, why)) return 1;
  return give(std::hypot(a[0], a[1]), r, why, "x or y is too large: the result overflows");
}

int sqr(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(a[0] * a[0], r, why, kXOverflows);
}

int cbrt(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(std::cbrt(a[0]), r, why, kXOverflows);
}

int floor(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(std::floor(a[0]), r, why, kXOverflows);
}

int ceil(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kX, why)) return 1;
  return give(std::ceil(a[0]), r, why, kXOverflows);
}

// The remainder of x / y with the sign of y, x - y * floor(x / y), as a
// phase wraps: MOD(-90, 360) is 270.  fmod is exact; moving its result into
// y's sign adds one rounding, which can give y itself for a tiny x of the
// other sign.
int mod(const double* a, int, double* r, const char** why) {
  if (!finite(a, 2, kXY, why)) return 1;
  if (a[1] == 0) return refuse(why, "y must not be 0");
  double m = std::fmod(a[0], a[1]);
  if (m != 0 && (m < 0) != (a[1] < 0)) m += a[1];
  return give(m, r, why, kXOverflows);
}

int db10(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kP, why)) return 1;
  if (!(a[0] > 0)) return refuse(why, "p must be > 0");
  return give(10 * std::log10(a[0]), r, why, "p is too large");
}

int db20(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kV, why)) return 1;
  if (!(a[0] > 0)) return refuse(why, "v must be > 0");
  return give(20 * std::log10(a[0]), r, why, "v is too large");
}

int undb10(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kD, why)) return 1;
  return give(std::pow(10.0, a[0] / 10), r, why, "d is too large: the result overflows");
}

int undb20(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kD, why)) return 1;
  return give(std::pow(10.0, a[0] / 20), r, why, "d is too large: the result overflows");
}

}  // namespace rfsym::rfdata::rf
