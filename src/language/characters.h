// The character classes of the language, for every subsystem: definitions,
// symbol files, the scanner, the number reader and the text services.
// Bytes from 0x80 up are neither letters nor digits, whatever the host's
// locale says.
#pragma once

#include <string_view>

namespace rfsym {

// A blank is every byte that, read as a signed 8-bit number, is 32 or less:
// the control characters, the space and every byte from 0x80 up.  The
// parser keeps exactly the other bytes, 0x21 to 0x7F.
inline bool isBlank(char c) { return static_cast<signed char>(c) <= 32; }

// A symbol file's line is read without its trailing bytes 0x00 to 0x20.
// Bytes from 0x80 up stay there (a comment keeps them), although the parser
// skips them as blanks.
inline bool isTrailingLineByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }
inline std::string_view withoutTrailingLineBytes(std::string_view line) {
  while (!line.empty() && isTrailingLineByte(line.back())) line.remove_suffix(1);
  return line;
}

inline bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isLetterOrDigit(char c) { return isLetter(c) || isDigit(c); }

// Letters, digits and the underscore make up a symbol name.
inline bool isNameCharacter(char c) { return isLetterOrDigit(c) || c == '_'; }

// "e" or "E": the two differ only in the bit that sets a letter's case.
inline bool isExponentMark(char c) { return (c | 0x20) == 'e'; }

// ASCII upper case, whatever the C locale says; other bytes as they are.
constexpr char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The exponent of a number, read from just after its mark: an optional sign
// and at least one digit, all digits read, the value held at kExponentCap
// (far beyond any double).  False, and p unchanged, without a digit: the
// number then ends before the mark.
inline constexpr long kExponentCap = 100000;
inline bool readExponent(const char*& p, const char* last, long& exponent) {
  const char* r = p;
  bool negative = r < last && *r == '-';
  if (r < last && (*r == '+' || *r == '-')) ++r;
  if (r == last || !isDigit(*r)) return false;
  long value = 0;
  for (; r < last && isDigit(*r); ++r)
    if (value < kExponentCap) value = value * 10 + (*r - '0');
  exponent = negative ? -value : value;
  p = r;
  return true;
}

}  // namespace rfsym
