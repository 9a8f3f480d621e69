#include "rfdata/function_library.h"

#include "rfdata/rf_functions.h"

namespace rfsym::rfdata {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The rows in the order docs/functions.md lists them.  Lengths whose
// ratio alone matters may be in any one unit; the others are in metres.
constexpr LibraryFunction kRf[] = {
    {"LN", 1, 1, rf::ln, "LN(x): the natural logarithm of x > 0"},
    {"LOG2", 1, 1, rf::log2, "LOG2(x): the base-2 logarithm of x > 0"},
    {"SINH", 1, 1, rf::sinh, "SINH(x): the hyperbolic sine of x"},
    {"COSH", 1, 1, rf::cosh, "COSH(x): the hyperbolic cosine of x"},
    {"TANH", 1, 1, rf::tanh, "TANH(x): the hyperbolic tangent of x"},
    {"ASINH", 1, 1, rf::asinh, "ASINH(x): the inverse hyperbolic sine of x"},
    {"ACOSH", 1, 1, rf::acosh, "ACOSH(x): the inverse hyperbolic cosine of x >= 1"},
    {"ATANH", 1, 1, rf::atanh, "ATANH(x): the inverse hyperbolic tangent of -1 < x < 1"},
    {"HYPOT", 2, 2, rf::hypot, "HYPOT(x, y): sqrt(x^2 + y^2) without overflow on the way"},
    {"SQR", 1, 1, rf::sqr, "SQR(x): x squared"},
    {"CBRT", 1, 1, rf::cbrt, "CBRT(x): the real cube root of x"},
    {"FLOOR", 1, 1, rf::floor, "FLOOR(x): the largest whole number not above x"},
    {"CEIL", 1, 1, rf::ceil, "CEIL(x): the smallest whole number not below x"},
    {"MOD", 2, 2, rf::mod, "MOD(x, y): x - y floor(x/y), the remainder with the sign of y"},
    {"DB10", 1, 1, rf::db10, "DB10(p): 10 log10(p), a power ratio in dB"},
    {"DB20", 1, 1, rf::db20, "DB20(v): 20 log10(v), a field ratio in dB"},
    {"UNDB10", 1, 1, rf::undb10, "UNDB10(d): 10^(d/10), the power ratio of d dB"},
    {"UNDB20", 1, 1, rf::undb20, "UNDB20(d): 10^(d/20), the field ratio of d dB"},
    {"ELLIPK", 1, 1, rf::ellipk, "ELLIPK(k): the complete elliptic integral K of modulus k"},
    {"BESSELJ", 2, 2, rf::besselj, "BESSELJ(n, x): the Bessel function J_n(x)"},
    {"BESSELJZERO", 2, 2, rf::besseljzero, "BESSELJZERO(n, m): the m-th positive zero of J_n"},
    {"BESSELJPZERO", 2, 2, rf::besseljpzero, "BESSELJPZERO(n, m): the m-th positive zero of J_n'"},
    {"MSZ0", 3, 4, rf::msz0, "MSZ0(w, h, er[, t]): microstrip impedance in ohm"},
    {"MSEEFF", 3, 4, rf::mseeff, "MSEEFF(w, h, er[, t]): microstrip static effective permittivity"},
    {"MSEEFFF", 4, 4, rf::mseeff_f,
     "MSEEFFF(w, h, er, f): microstrip effective permittivity at f Hz (h in m)"},
    {"SLZ0", 3, 4, rf::slz0, "SLZ0(w, b, er[, t]): symmetric stripline impedance in ohm"},
    {"COAXZ0", 3, 3, rf::coaxz0, "COAXZ0(d, D, er): coaxial line impedance in ohm"},
    {"CPWZ0", 3, 4, rf::cpwz0, "CPWZ0(w, s, er[, h]): coplanar waveguide impedance in ohm"},
    {"CPWEEFF", 3, 4, rf::cpweeff, "CPWEEFF(w, s, er[, h]): coplanar waveguide effective permittivity"},
    {"SKIND", 2, 3, rf::skind, "SKIND(f, sigma[, mur]): skin depth in m at f Hz, sigma in S/m"},
    {"RSURF", 2, 3, rf::rsurf, "RSURF(f, sigma[, mur]): surface resistance in ohm at f Hz"},
    {"FCRECT", 4, 5, rf::fcrect, "FCRECT(m, n, a, b[, er]): rectangular guide TE/TM(m,n) cut-off in Hz"},
    {"FCTECIRC", 3, 4, rf::fctecirc, "FCTECIRC(m, n, r[, er]): circular guide TE(m,n) cut-off in Hz"},
    {"FCTMCIRC", 3, 4, rf::fctmcirc, "FCTMCIRC(m, n, r[, er]): circular guide TM(m,n) cut-off in Hz"},
    {"LAMG", 2, 2, rf::lamg, "LAMG(f, fc): guide wavelength in m at f Hz above the cut-off fc"},
};

constexpr FunctionLibrary kLibraries[] = {
    {"rf", kRf, sizeof kRf / sizeof kRf[0]},
};

}  // namespace

const FunctionLibrary* findFunctionLibrary(std::string_view name) {
  for (const FunctionLibrary& l : kLibraries)
    if (sameName(l.name, name)) return &l;
  return nullptr;
}

const FunctionLibrary* libraryOfFunction(std::string_view name) {
  for (const FunctionLibrary& l : kLibraries)
    for (std::size_t i = 0; i < l.count; ++i)
      if (sameName(l.rows[i].name, name)) return &l;
  return nullptr;
}

}  // namespace rfsym::rfdata
