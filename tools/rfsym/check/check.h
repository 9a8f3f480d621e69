// rfsym check: the mistakes a model file holds that the library passes over
// in silence or reports without saying where, found line by line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "names/names.h"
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
