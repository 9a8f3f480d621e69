// The transmission-line formulas of the rf library: microstrip, stripline,
// coaxial line, coplanar waveguide, and the skin depth and surface
// resistance of a conductor.  The sources and ranges are in
// docs/functions.md; each range check below is the range its source states.
#include <cmath>

#include "rfdata/rf_functions.h"

namespace rfsym::rfdata::rf {
namespace {

const char* const kMicrostrip[] = {RFSYM_NOT_FINITE("w"), RFSYM_NOT_FINITE("h"),
                                   RFSYM_NOT_FINITE("er"), RFSYM_NOT_FINITE("t")};
const char* const kMicrostripF[] = {RFSYM_NOT_FINITE("w"), RFSYM_NOT_FINITE("h"),
                                    RFSYM_NOT_FINITE("er"), RFSYM_NOT_FINITE("f")};
const char* const kStripline[] = {RFSYM_NOT_FINITE("w"), RFSYM_NOT_FINITE("b"),
                                  RFSYM_NOT_FINITE("er"), RFSYM_NOT_FINITE("t")};
const char* const kCoax[] = {RFSYM_NOT_FINITE("d"), RFSYM_NOT_FINITE("D"),
                             RFSYM_NOT_FINITE("er")};
const char* const kCpw[] = {RFSYM_NOT_FINITE("w"), RFSYM_NOT_FINITE("s"),
                            RFSYM_NOT_FINITE("er"), RFSYM_NOT_FINITE("h")};
const char* const kSkin[] = {RFSYM_NOT_FINITE("f"), RFSYM_NOT_FINITE("sigma"),
                             RFSYM_NOT_FINITE("mur")};

// ---- microstrip, Hammerstad and Jensen (1980) ----

// The impedance of a strip of width u h over its ground in air.
double airImpedance(double u) {
  double f = 6 + (2 * kPi - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
  return kEta0 / (2 * kPi) * std::log(f / u + std::sqrt(1 + 4 / (u * u)));
}

// The static effective permittivity of a thin strip.
double staticPermittivity(double u, double er) {
  double u4 = u * u * u * u;
  double a = 1 + std::log((u4 + (u / 52) * (u / 52)) / (u4 + 0.432)) / 49 +
             std::log(1 + std::pow(u / 18.1, 3)) / 18.7;
  double b = 0.564 * std::pow((er - 0.9) / (er + 3), 0.053);
  return (er + 1) / 2 + (er - 1) / 2 * std::pow(1 + 10 / u, -a * b);
}

struct Microstrip {
  double z0, eeff;
};

// Z0 and the effective permittivity of a strip of thickness t h (t may be
// 0): the strip is widened by du1 in air and by dur in the dielectric.
Microstrip microstrip(double u, double er, double t) {
  if (t == 0) {
    double eeff = staticPermittivity(u, er);
    return {airImpedance(u) / std::sqrt(eeff), eeff};
  }
  double coth = 1 / std::tanh(std::sqrt(6.517 * u));
  double du1 = t / kPi * std::log(1 + 4 * std::exp(1.0) / (t * coth * coth));
  double dur = (1 + 1 / std::cosh(std::sqrt(er - 1))) / 2 * du1;
  double u1 = u + du1, ur = u + dur;
  double eeffR = staticPermittivity(ur, er);
  double ratio = airImpedance(u1) / airImpedance(ur);
  return {airImpedance(ur) / std::sqrt(eeffR), eeffR * ratio * ratio};
}

// The checks MSZ0 and MSEEFF share; u and t come back as ratios to h.
bool microstripArgs(const double* a, int count, double& u, double& t, const char** why) {
  if (!finite(a, count, kMicrostrip, why)) return false;
  if (!(a[0] > 0)) return !refuse(why, "w must be > 0");
  if (!(a[1] > 0)) return !refuse(why, "h must be > 0");
  if (!(a[2] >= 1 && a[2] <= 128)) return !refuse(why, "er must lie in 1..128");
  u = a[0] / a[1];
  if (!(u >= 0.01 && u <= 100)) return !refuse(why, "w/h must lie in 0.01..100");
  t = count > 3 ? a[3] / a[1] : 0;
  if (count > 3 && !(a[3] >= 0)) return !refuse(why, "t must be >= 0");
  if (!(t <= 0.2)) return !refuse(why, "t/h must lie in 0..0.2");
  return true;
}

// ---- stripline ----

// Cohn's exact impedance of a strip of no thickness, width u b, centred
// between planes b apart in air: eta0/4 K(k)/K(k'), k = sech(pi u / 2).
double striplineThin(double u) {
  double x = kPi * u / 2;
  double e = std::exp(-x);
  double k = 2 * e / (1 + e * e);  // sech x
  double kp = std::tanh(x);
  return kEta0 / 4 * ellipticRatio(k, kp);
}

// Wheeler's impedance of a strip of thickness x b in air, which he states is
// within 0.5% for an effective width w'/(b - t) below 10; the effective
// width comes back in wide.
double striplineThick(double u, double x, double& wide) {
  double m = 2 / (1 + 2.0 / 3 * x / (1 - x));
  double grow = x / (kPi * (1 - x)) *
                (1 - std::log(std::pow(x / (2 - x), 2) + std::pow(0.0796 * x / (u + 1.1 * x), m)) / 2);
  wide = u / (1 - x) + grow;
  double q = 8 / (kPi * wide);
  return kEta0 / (4 * kPi) * std::log(1 + 4 / (kPi * wide) * (q + std::sqrt(q * q + 6.27)));
}

// ---- coplanar waveguide, conformal mapping ----

// K(k0')/K(k0) for a strip w between slots s, k0 = w / (w + 2 s).
double cpwAirRatio(double w, double s) {
  double k = w / (w + 2 * s);
  double kp = 2 * std::sqrt(s * (w + s)) / (w + 2 * s);
  return 1 / ellipticRatio(k, kp);
}

// The effective permittivity; h of 0 stands for a substrate of unbounded
// thickness.  k1 = sinh(pi w / 4h) / sinh(pi (w + 2s) / 4h), written with
// exponentials that do not overflow on a thin substrate.
double cpwPermittivity(double w, double s, double er, double h) {
  if (h == 0) return (er + 1) / 2;
  double p = kPi * w / (4 * h), q = kPi * (w + 2 * s) / (4 * h);
  double k1 = std::exp(p - q) * std::expm1(-2 * p) / std::expm1(-2 * q);
  double k1p = std::sqrt((1 - k1) * (1 + k1));
  return 1 + (er - 1) / 2 * ellipticRatio(k1, k1p) * cpwAirRatio(w, s);
}

bool cpwArgs(const double* a, int count, const char** why) {
  if (!finite(a, count, kCpw, why)) return false;
  if (!(a[0] > 0)) return !refuse(why, "w must be > 0");
  if (!(a[1] > 0)) return !refuse(why, "s must be > 0");
  if (!(a[2] >= 1)) return !refuse(why, "er must be >= 1");
  if (count > 3 && !(a[3] > 0)) return !refuse(why, "h must be > 0");
  return true;
}

bool skinArgs(const double* a, int count, const char** why) {
  if (!finite(a, count, kSkin, why)) return false;
  if (!(a[0] > 0)) return !refuse(why, "f must be > 0");
  if (!(a[1] > 0)) return !refuse(why, "sigma must be > 0");
  if (count > 2 && !(a[2] > 0)) return !refuse(why, "mur must be > 0");
  return true;
}

}  // namespace

int msz0(const double* a, int count, double* r, const char** why) {
  double u, t;
  if (!microstripArgs(a, count, u, t, why)) return 1;
  return give(microstrip(u, a[2], t).z0, r, why, "w/h: the impedance could not be computed");
}

int mseeff(const double* a, int count, double* r, const char** why) {
  double u, t;
  if (!microstripArgs(a, count, u, t, why)) return 1;
  return give(microstrip(u, a[2], t).eeff, r, why, "w/h: the permittivity could not be computed");
}

// Kirschning and Jansen (1982): the effective permittivity at f of a thin
// strip, from the static value, with fn = f h in GHz mm.
int mseeff_f(const double* a, int count, double* r, const char** why) {
  if (!finite(a, count, kMicrostripF, why)) return 1;
  double w = a[0], h = a[1], er = a[2], f = a[3];
  if (!(w > 0)) return refuse(why, "w must be > 0");
  if (!(h > 0)) return refuse(why, "h must be > 0 (in metres)");
  if (!(er >= 1 && er <= 20)) return refuse(why, "er must lie in 1..20");
  double u = w / h;
  if (!(u >= 0.1 && u <= 100)) return refuse(why, "w/h must lie in 0.1..100");
  if (!(f >= 0)) return refuse(why, "f must be >= 0");
  if (!(f * h / kC0 <= 0.13)) return refuse(why, "f: h/lambda0 must be <= 0.13");
  double fn = f * h * 1e-6;
  double p1 = 0.27488 + (0.6315 + 0.525 / std::pow(1 + 0.0157 * fn, 20)) * u -
              0.065683 * std::exp(-8.7513 * u);
  double p2 = 0.33622 * (1 - std::exp(-0.03442 * er));
  double p3 = 0.0363 * std::exp(-4.6 * u) * (1 - std::exp(-std::pow(fn / 38.7, 4.97)));
  double p4 = 1 + 2.751 * (1 - std::exp(-std::pow(er / 15.916, 8)));
  double p = p1 * p2 * std::pow((0.1844 + p3 * p4) * fn, 1.5763);
  double e0 = staticPermittivity(u, er);
  return give(er - (er - e0) / (1 + p), r, why, "f: the permittivity could not be computed");
}

int slz0(const double* a, int count, double* r, const char** why) {
  if (!finite(a, count, kStripline, why)) return 1;
  double w = a[0], b = a[1], er = a[2], t = count > 3 ? a[3] : 0;
  if (!(w > 0)) return refuse(why, "w must be > 0");
  if (!(b > 0)) return refuse(why, "b must be > 0");
  if (!(er >= 1)) return refuse(why, "er must be >= 1");
  if (!(t >= 0)) return refuse(why, "t must be >= 0");
  if (!(t < b)) return refuse(why, "t must be < b");
  double u = w / b;
  if (t == 0) {
    if (!(u <= 400)) return refuse(why, "w/b must be <= 400");
    return give(striplineThin(u) / std::sqrt(er), r, why, "w/b: the impedance could not be computed");
  }
  double wide;
  double z = striplineThick(u, t / b, wide);
  if (!(wide < 10)) return refuse(why, "w: the effective width w'/(b-t) must be < 10");
  return give(z / std::sqrt(er), r, why, "w/b: the impedance could not be computed");
}

int coaxz0(const double* a, int count, double* r, const char** why) {
  if (!finite(a, count, kCoax, why)) return 1;
  if (!(a[0] > 0)) return refuse(why, "d must be > 0");
  if (!(a[1] > a[0])) return refuse(why, "D must be > d");
  if (!(a[2] >= 1)) return refuse(why, "er must be >= 1");
  return give(kEta0 / (2 * kPi * std::sqrt(a[2])) * std::log(a[1] / a[0]), r, why,
              "D/d: the impedance could not be computed");
}

int cpwz0(const double* a, int count, double* r, const char** why) {
  if (!cpwArgs(a, count, why)) return 1;
  double eeff = cpwPermittivity(a[0], a[1], a[2], count > 3 ? a[3] : 0);
  return give(kEta0 / 4 / std::sqrt(eeff) * cpwAirRatio(a[0], a[1]), r, why,
              "w/s: the impedance could not be computed");
}

int cpweeff(const double* a, int count, double* r, const char** why) {
  if (!cpwArgs(a, count, why)) return 1;
  return give(cpwPermittivity(a[0], a[1], a[2], count > 3 ? a[3] : 0), r, why,
              "w/s: the permittivity could not be computed");
}

// delta = 1 / sqrt(pi f mu sigma)
int skind(const double* a, int count, double* r, const char** why) {
  if (!skinArgs(a, count, why)) return 1;
  double mu = kMu0 * (count > 2 ? a[2] : 1);
  return give(1 / std::sqrt(kPi * a[0] * mu * a[1]), r, why, "f: the skin depth could not be computed");
}

// Rs = 1 / (sigma delta) = sqrt(pi f mu / sigma)
int rsurf(const double* a, int count, double* r, const char** why) {
  if (!skinArgs(a, count, why)) return 1;
  double mu = kMu0 * (count > 2 ? a[2] : 1);
  return give(std::sqrt(kPi * a[0] * mu / a[1]), r, why, "f: the resistance could not be computed");
}

}  // namespace rfsym::rfdata::rf
