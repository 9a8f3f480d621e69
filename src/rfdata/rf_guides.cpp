// The waveguide formulas of the rf library: the cut-off frequencies of
// rectangular and circular guides filled with a dielectric er (mur 1), and
// the guide wavelength.  Lengths in metres, frequencies in hertz.
#include <cmath>

#include "rfdata/rf_functions.h"

namespace rfsym::rfdata::rf {
namespace {

const char* const kRect[] = {RFSYM_NOT_FINITE("m"), RFSYM_NOT_FINITE("n"), RFSYM_NOT_FINITE("a"),
                             RFSYM_NOT_FINITE("b"), RFSYM_NOT_FINITE("er")};
const char* const kCirc[] = {RFSYM_NOT_FINITE("m"), RFSYM_NOT_FINITE("n"), RFSYM_NOT_FINITE("r"),
                             RFSYM_NOT_FINITE("er")};
const char* const kLamg[] = {RFSYM_NOT_FINITE("f"), RFSYM_NOT_FINITE("fc")};

// The largest mode indices taken; the Bessel zeros are computed that far.
constexpr double kMaxIndex = 10000;

// fc = p c / (2 pi r sqrt(er)) for the n-th zero p of J_m (TM) or J_m' (TE).
int circular(const double* a, int count, double* r, const char** why, bool te) {
  if (!finite(a, count, kCirc, why)) return 1;
  if (!wholeIn(a[0], 0, kMaxIndex)) return refuse(why, "m must be a whole number in 0..10000");
  if (!wholeIn(a[1], 1, kMaxIndex)) return refuse(why, "n must be a whole number in 1..10000");
  if (!(a[2] > 0)) return refuse(why, "r must be > 0 (in metres)");
  double er = count > 3 ? a[3] : 1;
  if (!(er >= 1)) return refuse(why, "er must be >= 1");
  int m = static_cast<int>(a[0]), n = static_cast<int>(a[1]);
  double p = te ? besselPrimeZero(m, n) : besselZero(m, n);
  return give(p * kC0 / (2 * kPi * a[2] * std::sqrt(er)), r, why,
              "n: the Bessel zero could not be computed");
}

}  // namespace

// fc = c / (2 sqrt(er)) sqrt((m/a)^2 + (n/b)^2), for TE(m,n) and TM(m,n).
int fcrect(const double* a, int count, double* r, const char** why) {
  if (!finite(a, count, kRect, why)) return 1;
  if (!wholeIn(a[0], 0, kMaxIndex)) return refuse(why, "m must be a whole number in 0..10000");
  if (!wholeIn(a[1], 0, kMaxIndex)) return refuse(why, "n must be a whole number in 0..10000");
  if (a[0] == 0 && a[1] == 0) return refuse(why, "m and n must not both be 0");
  if (!(a[2] > 0)) return refuse(why, "a must be > 0 (in metres)");
  if (!(a[3] > 0)) return refuse(why, "b must be > 0 (in metres)");
  double er = count > 4 ? a[4] : 1;
  if (!(er >= 1)) return refuse(why, "er must be >= 1");
  return give(kC0 / (2 * std::sqrt(er)) * std::hypot(a[0] / a[2], a[1] / a[3]), r, why,
              "a or b is too small: the frequency overflows");
}

int fctecirc(const double* a, int count, double* r, const char** why) {
  return circular(a, count, r, why, true);
}

int fctmcirc(const double* a, int count, double* r, const char** why) {
  return circular(a, count, r, why, false);
}

// lambda_g = (c0 / f) / sqrt(1 - (fc/f)^2), in a guide filled with air.
int lamg(const double* a, int count, double* r, const char** why) {
  if (!finite(a, count, kLamg, why)) return 1;
  if (!(a[1] >= 0)) return refuse(why, "fc must be >= 0");
  if (!(a[0] > a[1])) return refuse(why, "f must be above the cut-off fc");
  double x = a[1] / a[0];
  return give(kC0 / a[0] / std::sqrt((1 - x) * (1 + x)), r, why,
              "f is too close to fc: the wavelength overflows");
}

}  // namespace rfsym::rfdata::rf
