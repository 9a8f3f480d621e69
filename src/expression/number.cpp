#include "expression/number.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace rfsym::expression {

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the first significant digit of a number that
// from_chars found out of range: positive for overflow, negative for
// underflow.
long significantExponent(const char* p, const char* end) {
  long position = 0;  // digits before the point, minus leading zeros after it
  bool seenDigit = false, afterPoint = false;
  for (; p < end; ++p) {
    if (*p == '.') { afterPoint = true; continue; }
    if (!isDigit(*p)) break;
    if (*p != '0') seenDigit = true;
    if (!afterPoint && seenDigit) ++position;
    if (afterPoint && !seenDigit) --position;
  }
  long exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p < end && isDigit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
  }
  return exponent + position;
}

// The exact powers of ten: every one up to 1e22 is a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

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
  if (q < last && (*q == 'e' || *q == 'E')) {
    const char* r = q + 1;
    bool negative = r < last && *r == '-';
    if (r < last && (*r == '+' || *r == '-')) ++r;
    if (r < last && isDigit(*r)) {  // an exponent needs a digit, else the number ends at "e"
      int exponent = 0;
      for (; r < last && isDigit(*r); ++r)
        if (exponent < 1000) exponent = exponent * 10 + (*r - '0');
      scale += negative ? -exponent : exponent;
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

}  // namespace

// The scanner's number token goes on over digits, points and an "e" that
// the short conversion left unread; only where none follows do the two end
// together.
bool readShortNumber(const char* first, const char* last, double& value, const char*& end) {
  const char* q = first;
  double v = 0.0;
  if (!convertShort(q, last, v)) return false;
  if (q < last && (isDigit(*q) || *q == '.' || *q == 'e' || *q == 'E')) return false;
  value = v;
  end = q;
  return true;
}

const char* parseLeadingNumber(const char* first, const char* last, bool allowSign,
                               double& value) {
  const char* p = first;
  bool negative = false;
  if (allowSign && p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == last || !(isDigit(*p) || *p == '.')) {
    value = 0.0;
    return first;
  }
  double v = 0.0;
  const char* q = p;
  if (convertShort(q, last, v)) {
    value = negative ? -v : v;
    return q;
  }
  auto [end, ec] = std::from_chars(p, last, v, std::chars_format::general);
  if (ec == std::errc::invalid_argument) {  // a lone point, or ".e5"
    value = 0.0;
    return first;
  }
  if (ec == std::errc::result_out_of_range)
    v = significantExponent(p, end) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  value = negative ? -v : v;
  return end;
}

}  // namespace rfsym::expression
