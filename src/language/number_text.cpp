// Numbers written as expression text.
#include <charconv>
#include <cmath>

#include "language/number.h"

namespace rfsym {

// Infinities and NaN have no number text; they get texts that the parser
// rejects with a division by zero, so that no other number is read back.
std::string valueToText(double value) {
  if (std::isnan(value)) return "0/0";
  if (std::isinf(value)) return value > 0 ? "1/0" : "-1/0";
  char buffer[32];  // "%.15g" needs at most 22 characters
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                              std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string exactValueText(double value) {
  if (!std::isfinite(value)) return valueToText(value);
  char buffer[32];  // the shortest round-trip form needs at most 24 characters
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text == "-0") text = "0";
  return text;
}

}  // namespace rfsym
