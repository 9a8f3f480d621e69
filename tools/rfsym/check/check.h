// rfsym check: the mistakes a model file holds that the library passes over
// in silence or reports without saying where, found line by line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"

namespace rfsym::tool {

enum class Severity { Error, Warning, Info };
const char* severityName(Severity s);

// One finding, placed as compilers place theirs (1-based line and column,
// the column counted in bytes).
struct Finding {
  std::string file;
  int line = 1;
  int column = 1;
  Severity severity = Severity::Error;
  std::string kind;  // a short stable word for tools: "undefined", "cycle", ...
  std::string message;
};

// "file:line:column: severity: message".
std::string findingLine(const Finding& f);
// The findings as a JSON array of objects, one a line.
std::string findingsJson(const std::vector<Finding>& findings);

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

// The frequencies the set is run at: the one given, else a range of them,
// else each row of the tables the set reads (none when it reads no table).
struct CheckFrequencies {
  std::optional<double> at;
  std::optional<double> from, to;  // both or neither
  int points = 21;
};

// Everything check finds in one symbol file.  frequency: the one FREQ()
// sees; none reads each table at its own first row.
std::vector<Finding> checkModelFile(const std::string& path, const std::optional<double>& frequency);
std::vector<Finding> checkModelFile(const std::string& path, const CheckFrequencies& frequencies);

// One definition line of a model, as check reads it.
struct CheckedLine {
  int number = 1;
  std::string text;  // the line as the reader hands it on
  DefinitionText definition;
  bool kept = false;  // it became a symbol
};
// What a look at the lines' text finds that the library takes without a
// word: a decimal comma, the grouping of "^" and of a leading sign, and a
// definition the library keeps only part of.
std::vector<Finding> textFindings(const std::string& path, const SymbolSet& set,
                                  const std::vector<CheckedLine>& lines);
// What a run of the set finds at each frequency: symbols that do not
// recalculate, values that are not finite, the warnings of table reads.
std::vector<Finding> runFindings(const std::string& path, const SymbolSet& set,
                                 const std::vector<CheckedLine>& lines,
                                 const std::vector<std::optional<double>>& frequencies);

struct CheckOptions {
  std::vector<std::string> files;
  CheckFrequencies frequencies;
  bool json = false;
};
// Exit 0 only when no file has an error or a warning.
int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rfsym::tool
