// What the subcommands share: opening a set file and reporting its read,
// placing a problem in its file and under a caret, the dependants of a
// symbol, the set as a table or JSON, and NAME=VALUE parameters.  A header
// of the commands' own; main() needs only commands.h.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.h"

namespace rfsym::tool {

// The symbols names gives (blanks trimmed, empty ones dropped), each of
// which set must have, each once; what is what they are given to, for the
// messages.
std::vector<std::string> chosenSymbols(const SymbolSet& set, const std::vector<std::string>& names,
                                       const std::string& file, const char* what);
// Opens a file that must exist, keeping the lines that fail only at the
// frequency in force (they are symbols without a value until a frequency
// where they evaluate), so that the set is the same at any frequency.
SymbolSet openExisting(const std::string& file);
// What the read of set from file met: the lines it dropped (unless
// withDropped is false, for a command that lists them itself), the lines it
// kept without a value, and the warnings it raised, one line each on err,
// as errors when strict; a warning told returns true for is told already
// (by a recalculation at the same frequency) and left out.  True when there
// was any.
bool reportRead(std::ostream& err, const SymbolSet& set, const std::string& file, bool strict,
                bool withDropped = true, const std::function<bool(const ReadLine&)>& told = {});
// Prints a warning the library left after a success; nothing for code 0.
void reportWarning(std::ostream& err, const Problem& problem, const std::string& where = {});
// Prints a problem as a warning or (error) an error, the place it names and,
// when offset is a place in text, text with a caret under that place.
// place is the file, line and column the message begins with, when it is
// about one.
struct Place;
void reportProblem(std::ostream& err, bool error, const Problem& problem, const std::string& where,
                   std::string_view text = {}, int offset = -1);
void reportProblem(std::ostream& err, bool error, const Problem& problem, const std::string& where,
                   std::string_view text, int offset, const Place& place);
// Two lines: text, and a caret under its byte at offset; empty when offset
// is no place in text.
std::string caretLines(std::string_view text, int offset);
// The place in a definition line of the byte at offset of the blank-free
// expression the library stored from it; -1 when offset is -1.
int offsetInDefinitionLine(std::string_view line, int offset);
// Where a problem of a recalculation stands: "symbol 'er', line 12", and the
// file line with the place in it.  Empty when the library named no symbol.
struct PlacedProblem {
  std::string where;
  std::string text;
  int offset = -1;
  int line = 0;     // 0: the symbol has no definition line
  int column = 1;   // of offset in text, counted from 1
};
struct FileLine;
PlacedProblem placeOfSymbol(const Problem& problem, const std::vector<FileLine>& lines);
// For each symbol of symbols (in list order), the positions of the later
// symbols whose expressions name it directly, in list order, each once: the
// library's dependants of every symbol at once.
std::vector<std::vector<int>> directUsers(const std::vector<Symbol>& symbols);
// The symbols that use name directly or through others, in list order.
std::vector<std::string> allDependants(const SymbolSet& set, const std::string& name);
// The set as a table: position, name, value, expression, comment.  From
// position notComputed on (a recalculation stopped there) each value is
// "-": it was not computed, and what the set holds is no current value.
void printSymbolTable(std::ostream& out, const SymbolSet& set, int notComputed = -1);
// The same as a JSON array of objects: position, name, value (null, with a
// reason, where there is no number), expression, comment.  why is the reason
// of the values from notComputed on.
std::string symbolsJson(const SymbolSet& set, int notComputed = -1, const std::string& why = {});
// The direct and the transitive dependants of name, one line each.
void printDependants(std::ostream& out, const SymbolSet& set, const std::string& name);
// The same as a JSON object: symbol, direct, transitive.
std::string dependantsJson(const SymbolSet& set, const std::string& name);
// The unit codes as "-1 -1 -1 -1 -1".
std::string unitCodesText(const std::vector<int>& codes);
// NAME=VALUE texts as parameters; VALUE is a number or an expression over set.
// A name given twice is a usage error.
std::vector<Parameter> parseParameters(const SymbolSet& set, const std::vector<std::string>& texts);

// A progress bar for long work goes on a terminal (TERM other than "dumb")
// only, never into a pipe or a file nor with --quiet, and only for work of
// at least kProgressWork units or that has taken a second already.
inline constexpr long long kProgressWork = 100000;
bool progressSuits(bool terminal, long long total, double elapsedSeconds);
// The bar itself: "rfsym: sweep  42% [########            ]" rewritten in
// place on err, at most ten times a second, and cleared when the work ends.
class Progress {
 public:
  Progress(std::ostream& err, int fd, std::string what, long long total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // done units of the total are finished; cheap enough for every unit.
  void advance(long long done);
  // Whether the bar has been drawn.
  bool shown() const { return shown_; }

 private:
  void draw(long long done);
  std::ostream& err_;
  std::string what_;
  long long total_;
  bool terminal_;
  bool shown_ = false;
  long long nextCheck_ = 0;
  double start_ = 0.0, lastDrawn_ = -1.0;
};

}  // namespace rfsym::tool
