// Decimal text to double, independent of the host's C locale.
#pragma once

#include <cstddef>

namespace rfsym::expression {

// Converts the longest leading part of [first, last) that forms a decimal
// floating-point number (digits, at most one point, an optional exponent
// with optional sign and at least one digit).  With allowSign, one leading
// "+" or "-" is part of the number too.  A text without such a part gives 0.
// A magnitude beyond the range of a double gives an infinity, one below it
// 0, as the C conversion does.  Returns the end of the part used.
const char* parseLeadingNumber(const char* first, const char* last, bool allowSign,
                               double& value);

// The number token that starts at first (a digit or a point), read and
// converted in one go when it has the common short form and ends where its
// number ends: true with value and end set.  False where the token needs
// the scanner and parseLeadingNumber: a second point, an "e" without
// exponent digits, a long or far-scaled number.
bool readShortNumber(const char* first, const char* last, double& value, const char*& end);

}  // namespace rfsym::expression
