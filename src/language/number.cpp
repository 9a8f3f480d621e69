#include "language/number.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace rfsym {

namespace {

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
  if (p < end && isExponentMark(*p)) readExponent(++p, end, exponent);
  return exponent + position;
}

}  // namespace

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
  if (detail::convertShort(q, last, v)) {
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

}  // namespace rfsym
