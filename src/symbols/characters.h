// The character classes of definitions and symbol files.  Bytes from 0x80
// up are neither letters nor digits, whatever the host's locale says.
#pragma once

namespace rfsym::symbols {

// A blank is every byte that, read as a signed 8-bit number, is 32 or less:
// the control characters, the space and every byte from 0x80 up.
inline bool isBlank(char c) { return static_cast<signed char>(c) <= 32; }

inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isLetterOrDigit(char c) { return isLetter(c) || isDigit(c); }

// Letters, digits and the underscore make up a symbol name.
inline bool isNameCharacter(char c) { return isLetterOrDigit(c) || c == '_'; }

}  // namespace rfsym::symbols
