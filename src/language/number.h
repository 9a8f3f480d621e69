// Decimal text to double and back, independent of the host's C locale.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "language/characters.h"

namespace rfsym {

// Converts the longest leading part of [first, last) that forms a decimal
// floating-point number (digits, at most one point, an optional exponent
// with optional sign and at least one digit).  With allowSign, one leading
// "+" or "-" is part of the number too.  A text without such a part gives 0.
// A magnitude beyond the range of a double gives an infinity, one below it
// 0, as the C conversion does.  Returns the end of the part used.
const char* parseLeadingNumber(const char* first, const char* last, bool allowSign,
                               double& value);

// The one rule for writing a number as expression text: 15 significant
// digits in general format, a trailing "." dropped, "-0" made "0".
// Infinities and NaN are written as texts that fail to evaluate with a
// division by zero: "1/0", "-1/0", "0/0".
std::string valueToText(double value);

// The shortest text that reads back as exactly value, for a finite value:
// the round-trip form, "-0" made "0" (an expression's value is never a
// negative zero: every sum starts from 0).  Infinities and NaN as
// valueToText writes them.
std::string exactValueText(double value);

namespace detail {

// The characters a number token goes on over, as a table: one lookup.
inline constexpr std::array<bool, 256> kNumberCharacters = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'.', 'e', 'E'}) t[c] = true;
  for (unsigned char c = '0'; c <= '9'; ++c) t[c] = true;
  return t;
}();

// The exact powers of ten: every one up to 1e22 is a double.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kMaxExactPower = 22;
inline constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

// The common short number (at most 19 digits, an exponent that keeps it
// within the exact powers of ten) converted without the general routine: a
// mantissa below 2^53 and an exact power of ten give the correctly rounded
// value in one multiplication or division.  False when the number needs the
// general conversion; p then still points at its start.
inline bool convertShort(const char*& p, const char* last, double& value) {
  const char* q = p;
  std::uint64_t mantissa = 0;
  int digits = 0, scale = 0;  // leading zeros count as digits: they only make a number long
  for (; q < last && isDigit(*q); ++q, ++digits)
    mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
  if (q < last && *q == '.') {
    for (++q; q < last && isDigit(*q); ++q, ++digits, --scale)
      mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
  }
  if (digits == 0 || digits > 19) return false;
  if (q < last && isExponentMark(*q)) {
    const char* r = q + 1;
    long exponent = 0;
    if (readExponent(r, last, exponent)) {  // else the number ends at "e"
      scale += static_cast<int>(exponent);
      q = r;
    }
  }
  if (mantissa >= kMaxExactMantissa || scale < -kMaxExactPower || scale > kMaxExactPower)
    return false;
  double m = static_cast<double>(mantissa);
  value = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
  p = q;
  return true;
}

}  // namespace detail

// The number token that starts at first (a digit or a point), read and
// converted in one go when it has the common short form and ends where its
// number ends: true with value and end set.  False where the token needs
// the scanner and parseLeadingNumber: a second point, an "e" without
// exponent digits, a long or far-scaled number.  The scanner's number token
// goes on over digits, points and an "e" that the short conversion left
// unread; only where none follows do the two end together.  Inline, since
// the parser reads every number token through it.
inline bool readShortNumber(const char* first, const char* last, double& value,
                            const char*& end) {
  const char* q = first;
  double v = 0.0;
  if (!detail::convertShort(q, last, v)) return false;
  if (q < last && detail::kNumberCharacters[static_cast<unsigned char>(*q)]) return false;
  value = v;
  end = q;
  return true;
}

}  // namespace rfsym
