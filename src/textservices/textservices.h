// Expression text services used by other subsystems.
#pragma once

#include <string>

namespace rfsym::textservices {

// The one rule for writing a number as expression text: 15 significant
// digits in general format, a trailing "." dropped, "-0" made "0".
// Infinities and NaN are written as texts that fail to evaluate with a
// division by zero: "1/0", "-1/0", "0/0".
std::string valueToText(double value);

}  // namespace rfsym::textservices
