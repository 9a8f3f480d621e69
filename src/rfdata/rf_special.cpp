// The special functions of the rf library: the complete elliptic integral
// of the first kind, the Bessel function of the first kind and the zeros of
// it and of its derivative.  Boost.Math computes them under a policy that
// reports through the value instead of throwing; the catch blocks are there
// for what the policy does not cover (a failed allocation of a root finder).
#include <cerrno>
#include <cmath>
#include <cstdint>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/bessel_prime.hpp>
#include <boost/math/special_functions/ellint_1.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include "rfdata/rf_functions.h"

namespace rfsym::rfdata::rf {
namespace {

namespace bp = boost::math::policies;
// Doubles are worked in doubles, not promoted to long double: the results do
// not hang on the x87 unit's extended precision, which not every machine
// (nor every checker that runs the library) carries out in full.
using Quiet = bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                         bp::overflow_error<bp::ignore_error>,
                         bp::evaluation_error<bp::ignore_error>,
                         bp::rounding_error<bp::ignore_error>, bp::promote_double<false>>;

// The orders and counts the zeros are computed for: far beyond any guide
// mode, and inside what the root finders were checked over.
constexpr double kMaxOrder = 10000;
constexpr double kMaxZero = 100000;

const char* const kK[] = {RFSYM_NOT_FINITE("k")};
const char* const kNX[] = {RFSYM_NOT_FINITE("n"), RFSYM_NOT_FINITE("x")};
const char* const kNM[] = {RFSYM_NOT_FINITE("n"), RFSYM_NOT_FINITE("m")};

double agm(double a, double b) {
  for (int i = 0; i < 64 && std::fabs(a - b) > 4e-16 * a; ++i) {
    double mean = (a + b) / 2;
    b = std::sqrt(a * b);
    a = mean;
  }
  return (a + b) / 2;
}

// The zeros of J_n' for n >= 1 interlace with those of J_n:
// n < j'(n,1) < j(n,1) < j'(n,2) < j(n,2) < ...; the derivative changes sign
// once between two neighbours, so a bracketing solver finds it.
double primeZeroBracketed(int n, int m) {
  double low = m == 1 ? n : besselZero(n, m - 1);
  double high = besselZero(n, m);
  if (!std::isfinite(low) || !std::isfinite(high)) return std::nan("");
  auto derivative = [n](double x) { return boost::math::cyl_bessel_j_prime(n, x, Quiet()); };
  std::uintmax_t iterations = 200;
  auto root = boost::math::tools::toms748_solve(derivative, low, high,
                                                boost::math::tools::eps_tolerance<double>(52),
                                                iterations, Quiet());
  if (iterations >= 200) return std::nan("");
  return (root.first + root.second) / 2;
}

}  // namespace

double ellipticRatio(double k, double kp) {
  // K(k) = pi / (2 agm(1, k')), so the ratio needs no K of its own.
  return agm(1, k) / agm(1, kp);
}

double besselZero(int n, int m) {
  try {
    return boost::math::cyl_bessel_j_zero(static_cast<double>(n), m, Quiet());
  } catch (...) {
    return std::nan("");
  }
}

double besselPrimeZero(int n, int m) {
  // J0' = -J1: the positive zeros of J0' are those of J1.
  if (n == 0) return besselZero(1, m);
  try {
    return primeZeroBracketed(n, m);
  } catch (...) {
    return std::nan("");
  }
}

int ellipk(const double* a, int, double* r, const char** why) {
  if (!finite(a, 1, kK, why)) return 1;
  if (!(std::fabs(a[0]) < 1)) return refuse(why, "k must lie strictly between -1 and 1");
  double value;
  try {
    value = boost::math::ellint_1(a[0], Quiet());
  } catch (...) {
    value = std::nan("");
  }
  return give(value, r, why, "k is too close to 1");
}

// J_n(x) of a real order n >= 0; a negative x needs a whole n, for which
// J_n(-x) = (-1)^n J_n(x).
int besselj(const double* a, int, double* r, const char** why) {
  if (!finite(a, 2, kNX, why)) return 1;
  double n = a[0], x = a[1];
  if (!(n >= 0 && n <= kMaxOrder)) return refuse(why, "n must lie in 0..10000");
  bool odd = false;
  if (x < 0) {
    if (std::floor(n) != n) return refuse(why, "x must be >= 0 when n is not a whole number");
    odd = std::fmod(n, 2) != 0;
    x = -x;
  }
  double value;
  try {
    value = boost::math::cyl_bessel_j(n, x, Quiet());
  } catch (...) {
    value = std::nan("");
  }
  return give(odd ? -value : value, r, why, "x: J_n(x) could not be computed");
}

int besseljzero(const double* a, int, double* r, const char** why) {
  if (!finite(a, 2, kNM, why)) return 1;
  if (!wholeIn(a[0], 0, kMaxOrder)) return refuse(why, "n must be a whole number in 0..10000");
  if (!wholeIn(a[1], 1, kMaxZero)) return refuse(why, "m must be a whole number in 1..100000");
  return give(besselZero(static_cast<int>(a[0]), static_cast<int>(a[1])), r, why,
              "m: the zero could not be computed");
}

int besseljpzero(const double* a, int, double* r, const char** why) {
  if (!finite(a, 2, kNM, why)) return 1;
  if (!wholeIn(a[0], 0, kMaxOrder)) return refuse(why, "n must be a whole number in 0..10000");
  if (!wholeIn(a[1], 1, kMaxZero)) return refuse(why, "m must be a whole number in 1..100000");
  return give(besselPrimeZero(static_cast<int>(a[0]), static_cast<int>(a[1])), r, why,
              "m: the zero could not be computed");
}

}  // namespace rfsym::rfdata::rf
