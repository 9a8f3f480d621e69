// The built-in functions and constants: the one table of what the language
// knows of each, in the order they are documented.  The evaluator builds its
// table of implementations from this one row for row (checked at compile
// time where it is built), typing derives from the names the order in which
// it cuts them out of a text, and the exports hand the rows to a host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "language/limits.h"

namespace rfsym {

// The arguments a call is meant to have count the first one too.  A call
// with another count is still evaluated (a built-in ignores the arguments it
// does not use, and IF with two reads the third as 0); the counts are for a
// checker that points at it.  Only a built-in whose least count is 0 may be
// written with empty parentheses.
struct BuiltinRow {
  std::string_view name;      // upper case, as documented
  std::uint8_t leastArguments;
  std::uint8_t mostArguments;
  bool asksHost;              // its value comes from the host: a frequency or a table
  std::string_view summary;   // its value, in one line
};

// A call keeps at most this many arguments.
inline constexpr std::uint8_t kMaxCallArguments = kMaxExtraArguments + 1;

inline constexpr BuiltinRow kBuiltins[] = {
    {"ABS", 1, 1, false, "absolute value"},
    {"SGN", 1, 1, false, "1, 0 or -1 by the sign of x"},
    {"PI", 1, 1, false, "π / a; 0 when a is 0"},
    {"COS", 1, 1, false, "cosine"},
    {"SIN", 1, 1, false, "sine"},
    {"TAN", 1, 1, false, "tangent"},
    {"MIN", 1, kMaxCallArguments, false, "the smallest argument"},
    {"MAX", 1, kMaxCallArguments, false, "the largest argument"},
    {"IF", 3, 3, false, "t if c > 0, else e; with two arguments t or 0; otherwise 0"},
    {"LT", 2, 2, false, "1 if x < y, else 0; 0 unless exactly two arguments"},
    {"LE", 2, 2, false, "1 if x ≤ y"},
    {"EQ", 2, 2, false, "1 if x = y"},
    {"GE", 2, 2, false, "1 if x ≥ y"},
    {"GT", 2, 2, false, "1 if x > y"},
    {"AND", 1, kMaxCallArguments, false, "1 if every argument is > 0"},
    {"OR", 1, kMaxCallArguments, false, "1 if some argument is > 0"},
    {"NOT", 1, 1, false, "1 unless x > 0"},
    {"ACOS", 1, 1, false, "arc cosine; code 23 outside -1 to 1"},
    {"ASIN", 1, 1, false, "arc sine; code 23 outside -1 to 1"},
    {"ATAN", 1, 1, false, "arc tangent"},
    {"ATAN2", 2, 2, false, "angle of the point (x, y), -π to π; 0 unless exactly two arguments"},
    {"SQRT", 1, 1, false, "square root"},
    {"EXP", 1, 1, false, "e to the power x"},
    {"LOG", 1, 1, false, "natural logarithm; code 23 for x ≤ 0"},
    {"POW10", 1, 1, false, "10 to the power x"},
    {"LOG10", 1, 1, false, "base-10 logarithm; code 23 for x ≤ 0"},
    {"UP", 1, 1, false, "smallest whole number not below x"},
    {"DOWN", 1, 1, false, "largest whole number not above x"},
    {"ROUND", 1, 1, false, "x ≥ 0: the nearest whole number, halves up; x < 0: DOWN(x)"},
    {"FREQ", 0, 0, true, "the current frequency from the host's callback; 0 without one"},
    {"FREQTAB", 1, 2, true,
     "column c of frequency table n at the current frequency; c is 1 when omitted"},
    {"A_RECT", 1, 1, false,
     "broad inner side a (mm) of the standard rectangular waveguide for f GHz"},
    {"B_RECT", 1, 1, false, "narrow inner side b (mm) of that waveguide"},
    {"R_CIRC", 1, 1, false, "inner radius (mm) of the standard circular waveguide for f GHz"},
    {"EPS0", 0, 0, false, "permittivity of free space, 8.8541878128e-12 F/m"},
    {"MU0", 0, 0, false, "permeability of free space, 4π × 1e-7 = 1.2566370614359173e-06 H/m"},
    {"C0", 0, 0, false, "speed of light in free space, 299792458 m/s"},
};

inline constexpr std::size_t kBuiltinCount = sizeof kBuiltins / sizeof kBuiltins[0];

// The names alone, in the table's order.
inline constexpr std::array<std::string_view, kBuiltinCount> kBuiltinNames = [] {
  std::array<std::string_view, kBuiltinCount> names{};
  for (std::size_t i = 0; i < kBuiltinCount; ++i) names[i] = kBuiltins[i].name;
  return names;
}();

inline constexpr std::size_t kLongestBuiltinName = [] {
  std::size_t longest = 0;
  for (std::string_view n : kBuiltinNames) longest = n.size() > longest ? n.size() : longest;
  return longest;
}();

static_assert(
    [] {
      for (const BuiltinRow& b : kBuiltins) {
        if (b.name.empty() || b.summary.empty()) return false;
        if (b.leastArguments > b.mostArguments || b.mostArguments > kMaxCallArguments) return false;
        for (char c : b.name)
          if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
      }
      for (std::size_t i = 0; i < kBuiltinCount; ++i)
        for (std::size_t j = i + 1; j < kBuiltinCount; ++j)
          if (kBuiltins[i].name == kBuiltins[j].name) return false;
      return true;
    }(),
    "every built-in has an upper-case name of its own, a summary and sane counts");

}  // namespace rfsym
