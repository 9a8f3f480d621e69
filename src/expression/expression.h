// The expression engine's entry for the other subsystems.
#pragma once

#include <string_view>

namespace rfsym {
struct Engine;
}

namespace rfsym::expression {

// Evaluates text that holds no blanks, up to its first ";" and at most its
// first kWindowLength characters.  Sets *value to 0 first; 0 with the value on
// success, 1 with the reason in the last error.  Never clears the last error.
int computeExpression(Engine& e, std::string_view text, double* value);

// The part of a text the parser reads: up to the first ";" or zero byte,
// and at most kWindowLength characters.
std::string_view windowOf(std::string_view text);

// True for a null text and for one of bytes 0x01 to 0x20 only.
bool isBlankText(const char* text);

// Evaluates a host's text: every byte outside 0x21..0x7F is removed first,
// wherever it stands.  *value is the value on success and 0 otherwise.
int calculateText(Engine& e, const char* text, double* value);

}  // namespace rfsym::expression
