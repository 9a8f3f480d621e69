// The expression engine's entry for the other subsystems.
#pragma once

#include <string_view>

namespace rfsym {
struct Engine;
}

namespace rfsym::expression {

// Evaluates text that holds no blanks, up to its first ";" and at most its
// first 4095 characters.  Sets *value to 0 first; 0 with the value on
// success, 1 with the reason in the last error.  Never clears the last error.
int computeExpression(Engine& e, std::string_view text, double* value);

}  // namespace rfsym::expression
