// The names of the built-in functions and constants, in the order they are
// documented.  The evaluator's table follows this list row for row (checked
// where the table is built), and typing derives from it the order in which
// it cuts the names out of a text.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rfsym::expression {

inline constexpr std::array<std::string_view, 37> kBuiltinNames = {
    "ABS",  "SGN",  "PI",   "COS",   "SIN",   "TAN",  "MIN",  "MAX",  "IF",    "LT",
    "LE",   "EQ",   "GE",   "GT",    "AND",   "OR",   "NOT",  "ACOS", "ASIN",  "ATAN",
    "ATAN2", "SQRT", "EXP", "LOG",   "POW10", "LOG10", "UP",  "DOWN", "ROUND", "FREQ",
    "FREQTAB", "A_RECT", "B_RECT", "R_CIRC", "EPS0", "MU0", "C0"};

inline constexpr std::size_t kLongestBuiltinName = [] {
  std::size_t longest = 0;
  for (std::string_view n : kBuiltinNames) longest = n.size() > longest ? n.size() : longest;
  return longest;
}();

}  // namespace rfsym::expression
