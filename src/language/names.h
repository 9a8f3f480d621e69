// The rules of a symbol name and of a whole name in expression text, for
// the definitions, the symbol files and the text services alike.
#pragma once

#include <cstddef>
#include <string_view>

#include "language/characters.h"
#include "language/limits.h"

namespace rfsym {

// The name a text begins with: its leading name characters, at most
// kMaxNameLength of them.  A name character after them belongs to no name:
// the definition that holds it is refused.
inline std::size_t leadingNameLength(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && n < kMaxNameLength && isNameCharacter(text[n])) ++n;
  return n;
}

// A name begins with a letter; digits and the underscore follow.
inline bool beginsName(char c) { return isLetter(c); }

// Where search and replace see a whole name end: an operator, a comma,
// either parenthesis (a( and )a are uses) or a space.
inline bool isWholeNameDelimiter(char c) {
  return std::string_view("+-*/^(,) ").find(c) != std::string_view::npos;
}

// Trimming a text removes the bytes 0x00 to 0x20 at its ends, as reading a
// line removes them at its end; bytes from 0x80 up stay.
inline bool isTrimmedByte(char c) { return isTrailingLineByte(c); }

}  // namespace rfsym
