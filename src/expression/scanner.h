// The token scanner: cuts one number or one name off expression text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/characters.h"
#include "language/name_hash.h"

namespace rfsym::expression {

// The characters that end a name token, as a table: a name is scanned one
// lookup per character.
inline constexpr std::array<bool, 256> kDelimiters = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'+', '-', '*', '/', '^', '(', ')', ','}) t[c] = true;
  return t;
}();

inline bool isDelimiter(char c) { return kDelimiters[static_cast<unsigned char>(c)]; }

struct Token {
  std::string_view text;    // the token as it stands in the text
  bool number = false;      // begins with a digit or a point
  bool leadingPoint = false;  // written ".5": its token text is "0" + text
  std::uint64_t hash = 0;   // of a name: the symbol table's hash of text
};

// number -> (digit | ".") {digit | "."} [("e" | "E") ["+" | "-"] {digit}]
// name   -> {any character but a delimiter}
// Scans the token that begins at pos and returns the position after it.  At a
// delimiter or the end of the text the token is an empty name.  A name is
// hashed as it is read, so that its lookup does not read it again.
inline std::size_t scanToken(std::string_view s, std::size_t pos, Token& token) {
  std::size_t p = pos;
  token.number = p < s.size() && (isDigit(s[p]) || s[p] == '.');
  token.leadingPoint = token.number && s[p] == '.';
  if (token.number) {
    while (p < s.size() && (isDigit(s[p]) || s[p] == '.')) ++p;
    if (p < s.size() && isExponentMark(s[p])) {
      ++p;
      if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
      while (p < s.size() && isDigit(s[p])) ++p;
    }
  } else {
    std::uint64_t hash = language::kNameHashSeed;
    for (; p < s.size() && !isDelimiter(s[p]); ++p) hash = language::nameHashStep(hash, s[p]);
    token.hash = hash;
  }
  token.text = std::string_view(s.data() + pos, p - pos);  // pos <= p <= size: no range check
  return p;
}

// The token as the scanner writes it: a leading point gets a "0" before it.
inline std::string tokenText(const Token& token) {
  std::string t;
  if (token.leadingPoint) t += '0';
  t.append(token.text);
  return t;
}

}  // namespace rfsym::expression
