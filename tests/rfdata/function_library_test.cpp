// The rf function library: its table, the values of its functions against
// published tables and worked examples, and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "language/builtins.h"
#include "rfdata/function_library.h"
#include "rfdata/rfdata.h"

namespace rfsym::rfdata {
namespace {

const FunctionLibrary& rf() {
  static const FunctionLibrary empty{"none", nullptr, 0};
  const FunctionLibrary* library = findFunctionLibrary("rf");
  EXPECT_NE(library, nullptr) << "no library named rf";
  return library ? *library : empty;
}

const LibraryFunction* row(std::string_view name) {
  const FunctionLibrary& library = rf();
  for (std::size_t i = 0; i < library.count; ++i)
    if (library.rows[i].name == name) return &library.rows[i];
  return nullptr;
}

struct Outcome {
  int status;
  double value;
  std::string reason;
};

Outcome call(std::string_view name, const std::vector<double>& args) {
  const LibraryFunction* f = row(name);
  if (!f) return {-1, 0, "no such row"};
  double value = std::numeric_limits<double>::quiet_NaN();
  const char* reason = nullptr;
  int status = f->call(args.data(), static_cast<int>(args.size()), &value, &reason);
  return {status, value, reason ? reason : ""};
}

std::string show(std::string_view name, const std::vector<double>& args) {
  std::string s(name);
  s += '(';
  for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::to_string(args[i]);
  return s + ')';
}

// The argument names of a row, from its doc line "NAME(a, b[, c]): ...".
std::vector<std::string> argumentNames(const LibraryFunction& f) {
  std::vector<std::string> names;
  std::string_view doc = f.doc;
  std::size_t open = doc.find('('), close = doc.find(')');
  std::string current;
  for (std::size_t i = open + 1; i < close; ++i) {
    char c = doc[i];
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      current += c;
    } else if (!current.empty()) {
      names.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) names.push_back(current);
  return names;
}

TEST(RfLibrary, HasEveryFunctionUnderItsNameWithItsArgumentCounts) {
  struct Expected {
    const char* name;
    int minArgs, maxArgs;
  };
  const Expected expected[] = {
      {"LN", 1, 1},          {"LOG2", 1, 1},         {"SINH", 1, 1},    {"COSH", 1, 1},
      {"TANH", 1, 1},        {"ASINH", 1, 1},        {"ACOSH", 1, 1},   {"ATANH", 1, 1},
      {"HYPOT", 2, 2},       {"SQR", 1, 1},          {"CBRT", 1, 1},    {"FLOOR", 1, 1},
      {"CEIL", 1, 1},        {"MOD", 2, 2},          {"DB10", 1, 1},    {"DB20", 1, 1},
      {"UNDB10", 1, 1},      {"UNDB20", 1, 1},       {"ELLIPK", 1, 1},  {"BESSELJ", 2, 2},
      {"BESSELJZERO", 2, 2}, {"BESSELJPZERO", 2, 2}, {"MSZ0", 3, 4},    {"MSEEFF", 3, 4},
      {"MSEEFFF", 4, 4},     {"SLZ0", 3, 4},         {"COAXZ0", 3, 3},  {"CPWZ0", 3, 4},
      {"CPWEEFF", 3, 4},     {"SKIND", 2, 3},        {"RSURF", 2, 3},   {"FCRECT", 4, 5},
      {"FCTECIRC", 3, 4},    {"FCTMCIRC", 3, 4},     {"LAMG", 2, 2},
  };
  for (const Expected& e : expected) {
    const LibraryFunction* f = row(e.name);
    ASSERT_NE(f, nullptr) << e.name;
    EXPECT_EQ(f->minArgs, e.minArgs) << e.name;
    EXPECT_EQ(f->maxArgs, e.maxArgs) << e.name;
  }
}

TEST(RfLibrary, RowsAreDistinctSymbolNamesOutsideTheBuiltinsWithTheirDocs) {
  const FunctionLibrary& library = rf();
  EXPECT_EQ(findFunctionLibrary("RF"), &library);
  EXPECT_EQ(findFunctionLibrary("rfx"), nullptr);
  EXPECT_EQ(libraryOfFunction("nosuch"), nullptr);
  for (std::size_t i = 0; i < library.count; ++i) {
    const LibraryFunction& f = library.rows[i];
    SCOPED_TRACE(std::string(f.name));
    ASSERT_FALSE(f.name.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(f.name[0])));
    for (char c : f.name) EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)));
    for (std::size_t j = i + 1; j < library.count; ++j) EXPECT_NE(f.name, library.rows[j].name);
    for (std::string_view builtin : kBuiltinNames) EXPECT_NE(f.name, builtin);
    EXPECT_GE(f.minArgs, 1);
    EXPECT_LE(f.minArgs, f.maxArgs);
    EXPECT_NE(f.call, nullptr);
    // The doc line begins with the call, and names as many arguments as the
    // row takes at most.
    EXPECT_EQ(f.doc.substr(0, f.name.size() + 1), std::string(f.name) + "(");
    EXPECT_EQ(argumentNames(f).size(), static_cast<std::size_t>(f.maxArgs));
    std::string lower(f.name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(libraryOfFunction(lower), &library);
  }
}

// A published value, the tolerance its source's accuracy allows (relative,
// or absolute where the value is 0 or the source gives fixed decimals), and
// the source.
struct Published {
  const char* name;
  std::vector<double> args;
  double value;
  double relative;
  double absolute;
  const char* source;
};

void expectPublished(const Published& p) {
  Outcome o = call(p.name, p.args);
  SCOPED_TRACE(show(p.name, p.args) + " from " + p.source);
  ASSERT_EQ(o.status, 0) << o.reason;
  double tolerance = std::max(p.relative * std::fabs(p.value), p.absolute);
  EXPECT_NEAR(o.value, p.value, tolerance);
}

// Elementary values: Abramowitz and Stegun (A&S), Handbook of Mathematical
// Functions, 1964, ch. 4 (its constants and tables give 10 or more
// digits); the dB figures are those of every RF handbook.
TEST(RfLibrary, ElementaryFunctionsGiveThePublishedValues) {
  const double tight = 1e-13;
  const Published rows[] = {
      {"LN", {2}, 0.693147180559945309, tight, 0, "A&S ch. 4, ln 2"},
      {"LN", {10}, 2.302585092994045684, tight, 0, "A&S ch. 4, ln 10"},
      {"LOG2", {10}, 3.321928094887362348, tight, 0, "A&S ch. 4, 1 / log10 2"},
      {"LOG2", {0.125}, -3, 0, tight, "exact"},
      {"SINH", {1}, 1.175201193643801457, tight, 0, "A&S ch. 4, hyperbolic functions"},
      {"COSH", {1}, 1.543080634815243779, tight, 0, "A&S ch. 4, hyperbolic functions"},
      {"TANH", {1}, 0.761594155955764888, tight, 0, "A&S ch. 4, hyperbolic functions"},
      {"SINH", {-2}, -3.626860407847018767, tight, 0, "A&S ch. 4, hyperbolic functions"},
      {"ASINH", {1}, 0.881373587019543025, tight, 0, "A&S 4.6.20: ln(1 + sqrt 2)"},
      {"ACOSH", {2}, 1.316957896924816709, tight, 0, "A&S 4.6.21: ln(2 + sqrt 3)"},
      {"ACOSH", {1}, 0, 0, tight, "exact"},
      {"ATANH", {0.5}, 0.549306144334054846, tight, 0, "A&S 4.6.22: ln 3 / 2"},
      {"HYPOT", {3, -4}, 5, tight, 0, "exact"},
      {"HYPOT", {3e300, 4e300}, 5e300, tight, 0, "exact, where x^2 overflows"},
      {"SQR", {-1.5}, 2.25, 0, 0, "exact"},
      {"CBRT", {-27}, -3, tight, 0, "exact"},
      {"CBRT", {2}, 1.259921049894873165, tight, 0, "2^(1/3)"},
      {"FLOOR", {-1.5}, -2, 0, 0, "exact"},
      {"FLOOR", {2}, 2, 0, 0, "exact"},
      {"CEIL", {-1.5}, -1, 0, 0, "exact"},
      {"CEIL", {1.25}, 2, 0, 0, "exact"},
      {"MOD", {7, 3}, 1, 0, 0, "exact"},
      {"MOD", {-90, 360}, 270, 0, 0, "a phase wrapped into 0..360"},
      {"MOD", {7, -3}, -2, 0, 0, "exact, the sign of y"},
      {"MOD", {-7, -3}, -1, 0, 0, "exact"},
      {"MOD", {7.5, 2.5}, 0, 0, 0, "exact"},
      {"DB10", {2}, 3.010299956639812, tight, 0, "10 log10 2: a power ratio of 2 is 3.01 dB"},
      {"DB10", {1e-3}, -30, 0, tight, "exact"},
      {"DB20", {2}, 6.020599913279624, tight, 0, "20 log10 2: a field ratio of 2 is 6.02 dB"},
      {"DB20", {0.1}, -20, 0, tight, "exact"},
      {"UNDB10", {3}, 1.995262314968880, tight, 0, "10^0.3"},
      {"UNDB10", {-20}, 0.01, tight, 0, "exact"},
      {"UNDB20", {6}, 1.995262314968880, tight, 0, "10^0.3"},
      {"UNDB20", {-40}, 0.01, tight, 0, "exact"},
  };
  for (const Published& p : rows) expectPublished(p);
}

// ELLIPK takes the modulus k; A&S Table 17.1 is tabulated against the
// parameter m = k^2 (15 digits); the rows give k = sqrt(m).
TEST(RfLibrary, EllipticIntegralMatchesTheTableOfK) {
  const double tight = 1e-14;
  const Published rows[] = {
      {"ELLIPK", {0}, 1.570796326794897, tight, 0, "A&S Table 17.1, m = 0"},
      {"ELLIPK", {std::sqrt(0.1)}, 1.612441348720219, tight, 0, "A&S Table 17.1, m = 0.1"},
      {"ELLIPK", {std::sqrt(0.5)}, 1.854074677301372, tight, 0, "A&S Table 17.1, m = 0.5"},
      {"ELLIPK", {-std::sqrt(0.5)}, 1.854074677301372, tight, 0, "K is even in k"},
      {"ELLIPK", {std::sqrt(0.9)}, 2.578092113348173, tight, 0, "A&S Table 17.1, m = 0.9"},
      {"ELLIPK", {std::sqrt(0.99)}, 3.695637362989875, tight, 0, "A&S Table 17.1, m = 0.99"},
  };
  for (const Published& p : rows) expectPublished(p);
}

// A&S Table 9.1 (J0, J1, J2 to 10 or more decimals) and Table 9.4 (J_n(10)).
TEST(RfLibrary, BesselFunctionMatchesItsTables) {
  const double decimals = 1e-12;
  const Published rows[] = {
      {"BESSELJ", {0, 0}, 1, 0, 0, "J0(0) = 1"},
      {"BESSELJ", {3, 0}, 0, 0, 0, "Jn(0) = 0"},
      {"BESSELJ", {0, 1}, 0.765197686557967, 0, decimals, "A&S Table 9.1"},
      {"BESSELJ", {1, 1}, 0.440050585744934, 0, decimals, "A&S Table 9.1"},
      {"BESSELJ", {2, 1}, 0.114903484931900, 0, decimals, "A&S Table 9.1"},
      {"BESSELJ", {0, 2}, 0.223890779141236, 0, decimals, "A&S Table 9.1"},
      {"BESSELJ", {1, 2}, 0.576724807756874, 0, decimals, "A&S Table 9.1"},
      {"BESSELJ", {0, 10}, -0.245935764451348, 0, decimals, "A&S Table 9.1"},
      {"BESSELJ", {1, 10}, 0.043472746168862, 0, decimals, "A&S Table 9.1"},
      {"BESSELJ", {5, 10}, -0.234061528186794, 0, decimals, "A&S Table 9.4"},
      {"BESSELJ", {10, 10}, 0.207486106633359, 0, decimals, "A&S Table 9.4"},
      {"BESSELJ", {1, -1}, -0.440050585744934, 0, decimals, "J1 is odd"},
      {"BESSELJ", {2, -1}, 0.114903484931900, 0, decimals, "J2 is even"},
      {"BESSELJ", {0.5, kPi / 2}, std::sqrt(4 / (kPi * kPi)), 0, decimals,
       "A&S 10.1.11: J_1/2(x) = sqrt(2/(pi x)) sin x"},
  };
  for (const Published& p : rows) expectPublished(p);
}

// The zeros j(n,m) of J_n and j'(n,m) of J_n', A&S Table 9.5 (10 or more
// digits); the guide mode tables of Pozar, Microwave Engineering, 4th ed.,
// Tables 3.4 and 3.5, give them to 4 digits.  The first zero of J0' is the
// first positive one, 3.8317 (J0' = -J1): x = 0, which some references count
// for n = 0, is not counted.
TEST(RfLibrary, BesselZerosMatchTheirTables) {
  const double digits = 1e-10;
  const Published rows[] = {
      {"BESSELJZERO", {0, 1}, 2.404825557695773, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {0, 2}, 5.520078110286311, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {0, 3}, 8.653727912911012, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {1, 1}, 3.831705970207512, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {1, 2}, 7.015586669815619, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {2, 1}, 5.135622301840683, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {2, 2}, 8.417244140399865, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {3, 1}, 6.380161895923984, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {10, 1}, 14.475500686554541, digits, 0, "A&S Table 9.5"},
      {"BESSELJZERO", {2, 3}, 11.620, 0, 5e-4, "Pozar Table 3.5, p(2,3)"},
      {"BESSELJPZERO", {0, 1}, 3.831705970207512, digits, 0, "J0' = -J1: A&S Table 9.5, j(1,1)"},
      {"BESSELJPZERO", {0, 2}, 7.015586669815619, digits, 0, "J0' = -J1: A&S Table 9.5, j(1,2)"},
      {"BESSELJPZERO", {1, 1}, 1.841183781340659, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {1, 2}, 5.331442773525033, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {1, 3}, 8.536316366346286, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {2, 1}, 3.054236928227140, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {2, 2}, 6.706133194158459, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {3, 1}, 4.201188941210528, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {4, 1}, 5.317553126083994, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {5, 1}, 6.415616375700186, digits, 0, "A&S Table 9.5"},
      {"BESSELJPZERO", {2, 3}, 9.969, 0, 5e-4, "Pozar Table 3.4, p'(2,3)"},
  };
  for (const Published& p : rows) expectPublished(p);
}

// Far out, the zeros of J_n' lie between those of J_n, one in each gap
// (A&S 9.5.2), and keep McMahon's spacing of pi.
TEST(RfLibrary, DerivativeZerosInterlaceWithTheZerosOfJ) {
  for (double n : {1.0, 7.0, 40.0, 300.0}) {
    double previous = n;
    for (double m : {1.0, 2.0, 3.0, 50.0, 51.0}) {
      Outcome zero = call("BESSELJZERO", {n, m});
      Outcome prime = call("BESSELJPZERO", {n, m});
      ASSERT_EQ(zero.status, 0) << zero.reason;
      ASSERT_EQ(prime.status, 0) << prime.reason;
      if (m != 50) {
        EXPECT_LT(previous, prime.value) << n << " " << m;
      }
      EXPECT_LT(prime.value, zero.value) << n << " " << m;
      previous = zero.value;
    }
    if (n > 40) continue;  // the spacing nears pi only where x >> n
    Outcome far = call("BESSELJPZERO", {n, 1000}), next = call("BESSELJPZERO", {n, 1001});
    ASSERT_EQ(far.status, 0);
    ASSERT_EQ(next.status, 0);
    EXPECT_NEAR(next.value - far.value, kPi, 1e-3) << n;
  }
}

// Transmission lines and losses against worked examples and the published
// sizes of precision lines.  Pozar (Microwave Engineering, 4th ed., 2012)
// rounds to 3 or 4 digits and uses simpler closed forms than ours (his
// stripline fit he gives as good to about 1%); the tolerances allow for both.
TEST(RfLibrary, LinesMatchWorkedExamples) {
  const Published rows[] = {
      // Pozar Example 3.7: 50 ohm on er 2.20, d = 0.127 cm: W/d = 3.081, eps_e = 1.87.
      {"MSZ0", {3.081, 1, 2.2}, 50, 0.01, 0, "Pozar Example 3.7"},
      {"MSZ0", {0.391e-2, 0.127e-2, 2.2}, 50, 0.01, 0, "Pozar Example 3.7, in metres"},
      {"MSEEFF", {3.081, 1, 2.2}, 1.87, 0.01, 0, "Pozar Example 3.7"},
      // Pozar Example 3.5: 50 ohm stripline, b = 0.32 cm, er 2.20: W = 0.266 cm.
      {"SLZ0", {0.266, 0.32, 2.2}, 50, 0.01, 0, "Pozar Example 3.5"},
      // The 7 mm precision air line (IEEE Std 287): 3.04 mm inside 7.00 mm, 50 ohm.
      {"COAXZ0", {3.04e-3, 7.00e-3, 1}, 50.0, 0.001, 0, "IEEE Std 287, 7 mm line"},
      // The 3.5 mm air line: 1.52 mm inside 3.50 mm, 50 ohm.
      {"COAXZ0", {1.52, 3.50, 1}, 50.0, 0.002, 0, "IEEE Std 287, 3.5 mm line"},
      // Copper, sigma 5.80e7 S/m: delta = 0.0661/sqrt(f) m, Rs = 2.61e-7 sqrt(f) ohm
      // (Ramo, Whinnery and Van Duzer, Fields and Waves in Communication
      // Electronics, 3rd ed., ch. 5, the table of skin depths); 8.53 mm at
      // 60 Hz (Cheng, Field and Wave Electromagnetics, 2nd ed., ch. 8).
      {"SKIND", {1e6, 5.8e7}, 0.0661e-3, 0.001, 0, "Ramo, Whinnery and Van Duzer, copper"},
      {"SKIND", {1e10, 5.8e7}, 0.0661e-5, 0.001, 0, "Ramo, Whinnery and Van Duzer, copper"},
      {"SKIND", {60, 5.8e7}, 8.53e-3, 0.001, 0, "Cheng, copper at 60 Hz"},
      {"RSURF", {1e6, 5.8e7}, 2.61e-4, 0.002, 0, "Ramo, Whinnery and Van Duzer, copper"},
      {"RSURF", {1e10, 5.8e7}, 2.61e-2, 0.002, 0, "Ramo, Whinnery and Van Duzer, copper"},
      // A permeability mur scales delta by 1/sqrt(mur) and Rs by sqrt(mur).
      {"SKIND", {1e6, 5.8e7, 100}, 0.0661e-4, 0.001, 0, "delta = 1/sqrt(pi f mu sigma)"},
      {"RSURF", {1e6, 5.8e7, 100}, 2.61e-3, 0.002, 0, "Rs = sqrt(pi f mu / sigma)"},
  };
  for (const Published& p : rows) expectPublished(p);
}

// Coplanar waveguide on a thick substrate is exact for a strip of no
// thickness (Wen, 1969): Z0 = eta0 / (4 sqrt(eeff)) K(k')/K(k), k = w/(w+2s),
// eeff = (er+1)/2.  Checked against A&S Table 17.1 for the values of K.
TEST(RfLibrary, CoplanarWaveguideMatchesTheTableOfK) {
  const double eta0 = kMu0 * kC0;
  // k^2 = 0.5 where K(k) = K(k'): w/(w+2s) = 1/sqrt 2.
  double s = (std::sqrt(2.0) - 1) / 2;
  // k^2 = 0.1: K(k')/K(k) = K(m=0.9)/K(m=0.1).
  double s01 = (1 / std::sqrt(0.1) - 1) / 2;
  double ratio01 = 2.578092113348173 / 1.612441348720219;
  double s09 = (1 / std::sqrt(0.9) - 1) / 2;
  const Published rows[] = {
      {"CPWZ0", {1, s, 1}, eta0 / 4, 1e-12, 0, "A&S 17.1, m = 0.5: K = K'"},
      {"CPWZ0", {1, s, 12.9}, eta0 / 4 / std::sqrt(6.95), 1e-12, 0, "A&S 17.1, m = 0.5"},
      {"CPWZ0", {1, s01, 9}, eta0 / 4 / std::sqrt(5.0) * ratio01, 1e-12, 0, "A&S 17.1, m = 0.1 and 0.9"},
      {"CPWZ0", {1, s09, 9}, eta0 / 4 / std::sqrt(5.0) / ratio01, 1e-12, 0, "A&S 17.1, m = 0.9 and 0.1"},
      {"CPWEEFF", {1, s, 12.9}, 6.95, 1e-12, 0, "(er + 1) / 2"},
  };
  for (const Published& p : rows) expectPublished(p);
}

// Rectangular and circular guides against Pozar's worked examples (he
// takes c = 3e8 m/s, 0.07% above c0, and gives 4 digits) and the published
// cut-off of WR-90.
TEST(RfLibrary, GuidesMatchWorkedExamples) {
  const Published rows[] = {
      // Pozar Example 3.1: Teflon-filled (er 2.08) K-band guide, a = 1.07 cm,
      // b = 0.43 cm: TE10 9.72, TE20 19.44, TE01 24.19, TE11 and TM11 26.07 GHz.
      {"FCRECT", {1, 0, 1.07e-2, 0.43e-2, 2.08}, 9.72e9, 0.002, 0, "Pozar Example 3.1, TE10"},
      {"FCRECT", {2, 0, 1.07e-2, 0.43e-2, 2.08}, 19.44e9, 0.002, 0, "Pozar Example 3.1, TE20"},
      {"FCRECT", {0, 1, 1.07e-2, 0.43e-2, 2.08}, 24.19e9, 0.002, 0, "Pozar Example 3.1, TE01"},
      {"FCRECT", {1, 1, 1.07e-2, 0.43e-2, 2.08}, 26.07e9, 0.002, 0, "Pozar Example 3.1, TE11/TM11"},
      // WR-90, 22.86 mm by 10.16 mm, air: TE10 6.557 GHz; at 10 GHz the guide
      // wavelength is 3.97 cm.
      {"FCRECT", {1, 0, 22.86e-3, 10.16e-3}, 6.557e9, 2e-4, 0, "WR-90 TE10 cut-off"},
      {"LAMG", {10e9, 6.557e9}, 3.97e-2, 0.002, 0, "WR-90 at 10 GHz"},
      {"LAMG", {1e9, 0}, kC0 / 1e9, 1e-15, 0, "no cut-off: the free-space wavelength"},
      // Pozar Example 3.3: Teflon-filled (er 2.08) circular guide, a = 0.5 cm:
      // TE11 at 12.19 GHz, TM01 at 15.92 GHz.
      {"FCTECIRC", {1, 1, 0.5e-2, 2.08}, 12.19e9, 0.002, 0, "Pozar Example 3.3, TE11"},
      {"FCTMCIRC", {0, 1, 0.5e-2, 2.08}, 15.92e9, 0.002, 0, "Pozar Example 3.3, TM01"},
      // In air the TE01 cut-off is j'(0) c0 / (2 pi r) with 3.8317 (Pozar Table 3.4).
      {"FCTECIRC", {0, 1, 0.5e-2}, 3.832 * 3e8 / (2 * kPi * 0.5e-2), 0.001, 0, "Pozar Table 3.4, TE01"},
      {"FCTMCIRC", {1, 1, 0.5e-2}, 3.832 * 3e8 / (2 * kPi * 0.5e-2), 0.001, 0, "Pozar Table 3.5, TM11"},
  };
  for (const Published& p : rows) expectPublished(p);
}

// Cross-checks between the formulas where their sources overlap, and the
// limits their sources state.
TEST(RfLibrary, LineFormulasAgreeWhereTheirSourcesOverlap) {
  // Wheeler's thick-strip stripline at a vanishing thickness keeps within
  // his 0.5% of Cohn's exact thin strip.
  for (double u : {0.1, 0.5, 1.0, 3.0, 8.0}) {
    Outcome thin = call("SLZ0", {u, 1, 2.2});
    Outcome thick = call("SLZ0", {u, 1, 2.2, 1e-7});
    ASSERT_EQ(thin.status, 0);
    ASSERT_EQ(thick.status, 0);
    EXPECT_NEAR(thick.value, thin.value, 0.005 * thin.value) << u;
  }
  // Wheeler's thick strip against Cohn's independent formula for a thick
  // strip with w/(b-t) >= 0.35 (S. B. Cohn, "Problems in strip transmission
  // lines", IRE Trans. MTT-3, 1955): the parallel-plate capacitance of the
  // strip plus the fringing capacitance of its edges.  They agree within 1%.
  auto cohn = [](double u, double x) {
    double a = 1 / (1 - x);
    double fringing = (2 * a * std::log(a + 1) - (a - 1) * std::log(a * a - 1)) / kPi;
    return 94.15 / (u * a + fringing);
  };
  for (double u : {0.5, 1.0, 2.0, 5.0})
    for (double x : {0.02, 0.05, 0.1, 0.2}) {
      Outcome thick = call("SLZ0", {u, 1, 1, x});
      ASSERT_EQ(thick.status, 0) << thick.reason;
      EXPECT_NEAR(thick.value, cohn(u, x), 0.01 * thick.value) << u << " " << x;
    }
  // A wide thin strip is the parallel-plate line with its edges' fringing:
  // K(k') -> ln(4/k) (A&S 17.3.26) gives Z0 -> eta0 / (4 (w/b + 2 ln 2 / pi)).
  for (double u : {20.0, 100.0, 400.0}) {
    Outcome wide = call("SLZ0", {u, 1, 1});
    ASSERT_EQ(wide.status, 0);
    EXPECT_NEAR(wide.value, kMu0 * kC0 / (4 * (u + 2 * std::log(2.0) / kPi)), 1e-9 * wide.value) << u;
  }
  // Hammerstad and Jensen against the simpler closed forms of Pozar's
  // section 3.8 (after Hammerstad, 1975) for 0.1 <= w/h <= 10: within 1.5%
  // in Z0 and 2.5% in eeff, whose simple form leaves out a narrow strip's
  // correction.
  for (double u : {0.1, 0.3, 1.0, 3.0, 10.0})
    for (double er : {2.2, 4.4, 9.8}) {
      double e = (er + 1) / 2 + (er - 1) / 2 / std::sqrt(1 + 12 / u);
      double z = u <= 1 ? 60 / std::sqrt(e) * std::log(8 / u + u / 4)
                        : 120 * kPi / (std::sqrt(e) * (u + 1.393 + 0.667 * std::log(u + 1.444)));
      EXPECT_NEAR(call("MSZ0", {u, 1, er}).value, z, 0.015 * z) << u << " " << er;
      EXPECT_NEAR(call("MSEEFF", {u, 1, er}).value, e, 0.025 * e) << u << " " << er;
    }
  // A thicker strip has a lower impedance and, on a microstrip, a lower
  // effective permittivity; in air the permittivity is 1.
  EXPECT_LT(call("SLZ0", {1, 1, 2.2, 0.1}).value, call("SLZ0", {1, 1, 2.2}).value);
  EXPECT_LT(call("MSZ0", {1, 1, 9.8, 0.02}).value, call("MSZ0", {1, 1, 9.8}).value);
  EXPECT_LT(call("MSEEFF", {1, 1, 9.8, 0.02}).value, call("MSEEFF", {1, 1, 9.8}).value);
  EXPECT_NEAR(call("MSZ0", {1, 1, 9.8, 1e-9}).value, call("MSZ0", {1, 1, 9.8}).value, 1e-3);
  EXPECT_DOUBLE_EQ(call("MSEEFF", {0.5, 1, 1}).value, 1);
  // The dispersive permittivity starts at the static one and climbs towards
  // er (Kirschning and Jansen), staying below it.
  double u = 3.081, h = 1e-3, er = 2.2;
  double last = call("MSEEFF", {u * h, h, er}).value;
  EXPECT_DOUBLE_EQ(call("MSEEFFF", {u * h, h, er, 0}).value, last);
  for (double f : {1e9, 5e9, 10e9, 20e9, 38e9}) {
    Outcome o = call("MSEEFFF", {u * h, h, er, f});
    ASSERT_EQ(o.status, 0) << o.reason;
    EXPECT_GT(o.value, last) << f;
    EXPECT_LT(o.value, er) << f;
    last = o.value;
  }
  // A coplanar waveguide on a substrate much thicker than its slots is the
  // thick-substrate line; on a vanishing one it is in air.
  EXPECT_NEAR(call("CPWEEFF", {1, 0.5, 9.8, 1e4}).value, 5.4, 1e-6);
  EXPECT_NEAR(call("CPWEEFF", {1, 0.5, 9.8, 1e-4}).value, 1, 1e-6);
  EXPECT_NEAR(call("CPWZ0", {1, 0.5, 9.8, 1e-4}).value, call("CPWZ0", {1, 0.5, 1}).value, 1e-4);
  Outcome finite = call("CPWEEFF", {1, 0.5, 9.8, 1});
  EXPECT_GT(finite.value, 1);
  EXPECT_LT(finite.value, 5.4);
}

// Every refusal names the argument at fault, and no value is given.
TEST(RfLibrary, RefusesBadArgumentsNamingThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Refused {
    const char* name;
    std::vector<double> args;
    const char* reason;
  };
  const Refused rows[] = {
      {"LN", {0}, "x must be > 0"},
      {"LN", {nan}, "x must be a finite number"},
      {"LOG2", {-1}, "x must be > 0"},
      {"SINH", {800}, "x is too large"},
      {"COSH", {-800}, "x is too large"},
      {"ACOSH", {0.5}, "x must be >= 1"},
      {"ATANH", {1}, "x must lie strictly between -1 and 1"},
      {"ATANH", {-1}, "x must lie strictly between -1 and 1"},
      {"HYPOT", {1, inf}, "y must be a finite number"},
      {"HYPOT", {1.5e308, 1.5e308}, "x or y is too large"},
      {"SQR", {1e200}, "x is too large"},
      {"MOD", {1, 0}, "y must not be 0"},
      {"FLOOR", {-inf}, "x must be a finite number"},
      {"DB10", {0}, "p must be > 0"},
      {"DB20", {-1}, "v must be > 0"},
      {"UNDB10", {4000}, "d is too large"},
      {"UNDB20", {8000}, "d is too large"},
      {"ELLIPK", {1}, "k must lie strictly between -1 and 1"},
      {"ELLIPK", {-1.5}, "k must lie strictly between -1 and 1"},
      {"BESSELJ", {-1, 1}, "n must lie in 0..10000"},
      {"BESSELJ", {0.5, -1}, "x must be >= 0 when n is not a whole number"},
      {"BESSELJ", {1, nan}, "x must be a finite number"},
      {"BESSELJZERO", {0.5, 1}, "n must be a whole number"},
      {"BESSELJZERO", {1, 0}, "m must be a whole number in 1..100000"},
      {"BESSELJZERO", {1, 1.5}, "m must be a whole number"},
      {"BESSELJPZERO", {-1, 1}, "n must be a whole number"},
      {"BESSELJPZERO", {1, 0}, "m must be a whole number"},
      {"MSZ0", {-1, 1, 9.8}, "w must be > 0"},
      {"MSZ0", {1, 0, 9.8}, "h must be > 0"},
      {"MSZ0", {1, 1, 0.5}, "er must lie in 1..128"},
      {"MSZ0", {0.005, 1, 9.8}, "w/h must lie in 0.01..100"},
      {"MSEEFF", {101, 1, 9.8}, "w/h must lie in 0.01..100"},
      {"MSZ0", {1, 1, 9.8, -0.01}, "t must be >= 0"},
      {"MSEEFF", {1, 1, 9.8, 0.3}, "t/h must lie in 0..0.2"},
      {"MSEEFFF", {1e-3, 1e-3, 25, 1e9}, "er must lie in 1..20"},
      {"MSEEFFF", {0.05e-3, 1e-3, 9.8, 1e9}, "w/h must lie in 0.1..100"},
      {"MSEEFFF", {1e-3, 1e-3, 9.8, -1}, "f must be >= 0"},
      {"MSEEFFF", {1e-3, 1e-3, 9.8, 50e9}, "f: h/lambda0 must be <= 0.13"},
      {"SLZ0", {1, -1, 2.2}, "b must be > 0"},
      {"SLZ0", {1, 1, 0.9}, "er must be >= 1"},
      {"SLZ0", {1, 1, 2.2, 1}, "t must be < b"},
      {"SLZ0", {1, 1, 2.2, -0.1}, "t must be >= 0"},
      {"SLZ0", {20, 1, 2.2, 0.1}, "w: the effective width w'/(b-t) must be < 10"},
      {"SLZ0", {500, 1, 2.2}, "w/b must be <= 400"},
      {"COAXZ0", {0, 1, 1}, "d must be > 0"},
      {"COAXZ0", {2, 1, 1}, "D must be > d"},
      {"COAXZ0", {1, 2, 0}, "er must be >= 1"},
      {"CPWZ0", {0, 1, 9.8}, "w must be > 0"},
      {"CPWZ0", {1, -1, 9.8}, "s must be > 0"},
      {"CPWEEFF", {1, 1, 0.5}, "er must be >= 1"},
      {"CPWEEFF", {1, 1, 9.8, 0}, "h must be > 0"},
      {"SKIND", {0, 5.8e7}, "f must be > 0"},
      {"SKIND", {1e9, 0}, "sigma must be > 0"},
      {"RSURF", {1e9, 5.8e7, 0}, "mur must be > 0"},
      {"FCRECT", {0, 0, 1, 1}, "m and n must not both be 0"},
      {"FCRECT", {1.5, 0, 1, 1}, "m must be a whole number"},
      {"FCRECT", {1, -1, 1, 1}, "n must be a whole number"},
      {"FCRECT", {1, 0, 0, 1}, "a must be > 0"},
      {"FCRECT", {1, 0, 1, 0}, "b must be > 0"},
      {"FCRECT", {1, 0, 1, 1, 0.5}, "er must be >= 1"},
      {"FCTECIRC", {1, 0, 1}, "n must be a whole number in 1..10000"},
      {"FCTMCIRC", {-1, 1, 1}, "m must be a whole number"},
      {"FCTMCIRC", {1, 1, 0}, "r must be > 0"},
      {"FCTECIRC", {1, 1, 1, 0}, "er must be >= 1"},
      {"LAMG", {1e9, 2e9}, "f must be above the cut-off fc"},
      {"LAMG", {1e9, 1e9}, "f must be above the cut-off fc"},
      {"LAMG", {1e9, -1}, "fc must be >= 0"},
  };
  for (const Refused& r : rows) {
    Outcome o = call(r.name, r.args);
    SCOPED_TRACE(show(r.name, r.args));
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.reason.substr(0, std::string_view(r.reason).size()), r.reason);
  }
}

// Over a grid of ordinary and extreme arguments every function either gives
// a finite number or refuses with a reason that begins with one of its
// argument names; a NaN or an infinity never passes as a value.
TEST(RfLibrary, GivesAFiniteValueOrARefusalNamingAnArgument) {
  const double grid[] = {0,   -0,   1,     -1,    0.5,    2,      3,      0.1,   7,
                         1e9, -1e9, 1e-12, 1e300, -1e300, 5e-324, 1e-300, 12.5, 700,
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()};
  const std::size_t size = sizeof grid / sizeof grid[0];
  const FunctionLibrary& library = rf();
  for (std::size_t i = 0; i < library.count; ++i) {
    const LibraryFunction& f = library.rows[i];
    std::vector<std::string> names = argumentNames(f);
    for (int count = f.minArgs; count <= f.maxArgs; ++count) {
      std::size_t combinations = 1;
      for (int k = 0; k < count; ++k) combinations *= size;
      // Every combination for up to three arguments; a stride through the
      // rest beyond, so that each position still meets every grid value.
      std::size_t step = count <= 3 ? 1 : 7919;
      std::vector<double> args(static_cast<std::size_t>(count));
      for (std::size_t c = 0; c < combinations; c += step) {
        std::size_t rest = c;
        for (int k = 0; k < count; ++k) {
          args[static_cast<std::size_t>(k)] = grid[rest % size];
          rest /= size;
        }
        Outcome o = call(f.name, args);
        if (o.status == 0) {
          ASSERT_TRUE(std::isfinite(o.value)) << show(f.name, args);
          continue;
        }
        ASSERT_EQ(o.status, 1) << show(f.name, args);
        std::size_t end = o.reason.find_first_of(" /:");
        std::string first = o.reason.substr(0, end);
        bool named = false;
        for (const std::string& n : names) named = named || n == first;
        ASSERT_TRUE(named) << show(f.name, args) << ": " << o.reason;
      }
    }
  }
}

}  // namespace
}  // namespace rfsym::rfdata
