// The names of the language as the tool reads them: the names a definition
// line uses, with their columns, the built-ins as the library lists them,
// and the closest name to a misspelt one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rfsym::tool {

// A name an expression uses: a symbol, or a function when "(" follows.
struct NameUse {
  std::string name;
  int column = 1;  // of its first byte in the line
  bool call = false;
  std::size_t at = 0;  // its index in the blank-free expression
};

// A definition line as the library reads it, with the columns kept: the
// name, the blank-free expression before any ";" and the names it uses.
struct DefinitionText {
  std::string name;
  int nameColumn = 1;
  std::string expression;       // blanks removed, comment cut
  std::vector<int> columns;     // the line's column of each byte of expression
  std::vector<NameUse> uses;
  int highByteColumn = 0;       // first byte from 0x80 up before the comment; 0: none
  std::string highByteWord;     // the word that byte stands in, as written
};
DefinitionText readDefinitionText(std::string_view line);

// A built-in function or constant as the library lists it: its name in
// upper case and the least and most arguments a call of it is meant to have.
struct Builtin {
  std::string name;
  int minArguments = 0;
  int maxArguments = 0;
};
// The names of the built-in functions and constants, upper case, in the
// library's order.
const std::vector<std::string>& builtinNames();
// The built-in of that name (any letter case); null when there is none.
const Builtin* findBuiltin(std::string_view name);
// Whether name (any letter case) is a built-in function or constant.
bool isBuiltinName(std::string_view name);
// The most arguments a call keeps: the most any built-in takes, as the
// library's table tells.
int builtinCallLimit();
// The edit distance of a and b: insertions, deletions, substitutions and
// swaps of two neighbours each count 1.
int editDistance(std::string_view a, std::string_view b);
// The cells of edit-distance tables computed so far in this process, a
// byte compared to pass over what two names share counting as one: the work
// of the suggestions, for the tests to count.
std::size_t editDistanceCells();
// The candidate closest to name when it is close enough to be a likely
// misspelling; empty otherwise.  caseless compares in any letter case.
std::string closestName(std::string_view name, const std::vector<std::string>& candidates,
                        bool caseless);

}  // namespace rfsym::tool
