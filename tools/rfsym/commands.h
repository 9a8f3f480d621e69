// The subcommands of the tool.  Each takes its parsed options and the
// streams to write to, returns the exit status, and throws ToolError for a
// failure that ends it.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"

namespace rfsym::tool {

struct EvalOptions {
  std::string expression;
  std::string file;                  // empty: an empty set
  std::optional<double> frequency;   // none: no frequency callback
  std::vector<std::string> parameters;  // NAME=VALUE
  bool strict = false;                  // a warning fails the command
  std::string format = "text";          // text or json
  bool program = false;                 // print the compiled program instead
};
int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err);

struct ShowOptions {
  std::string file;
  std::optional<double> frequency;
  bool strict = false;  // a warning fails the command
  std::string format = "text";  // text or json
};
int runShow(const ShowOptions& options, std::ostream& out, std::ostream& err);

struct SweepOptions {
  std::string file;
  double from = 0.0;
  double to = 0.0;
  int points = 0;
  bool log = false;
  std::vector<std::string> symbols;  // empty: every symbol
  std::string format = "table";      // table, csv or json
  std::string plot;                  // empty: no chart; NAME.svg or NAME.png
  std::string unit;                  // the frequency unit of the range and the output, e.g. GHz
  std::string modelUnit;             // the unit of the model's FREQ(); empty: unit is a label only
  int digits = 15;
  bool strict = false;               // a warning fails the command
};
int runSweep(const SweepOptions& options, std::ostream& out, std::ostream& err);
// The frequencies of a sweep: points of them from from to to, both included,
// evenly spaced or (log) evenly spaced in ratio.
std::vector<double> sweepFrequencies(double from, double to, int points, bool log);
// The frequency of point i of such a sweep.
double sweepFrequency(double from, double to, int points, bool log, int i);

struct DepsOptions {
  std::string file;
  std::string name;
  std::optional<double> frequency;
  std::string format = "text";  // text or json
};
int runDeps(const DepsOptions& options, std::ostream& out, std::ostream& err);

struct EditOptions {
  std::string file;
  std::vector<std::string> items;  // NAME=EXPR for set, NAME for rm
  std::optional<double> frequency;
  bool force = false;              // save even when the file would read as another set
  bool create = false;             // set: start a new file
};
int runSet(const EditOptions& options, std::ostream& out, std::ostream& err);
int runRemove(const EditOptions& options, std::ostream& out, std::ostream& err);

struct ReplOptions {
  std::string file;  // empty: an empty set without a file
  std::optional<double> frequency;
};
// What Tab completes word to in the session: the set's symbols, then the
// built-ins (with their "(") and the commands that begin with it, in that
// order, each once.  A built-in matches in any letter case.
std::vector<std::string> completionsOf(const SymbolSet& set, std::string_view word);
// Reads commands from in, with line editing and history when in is the
// terminal (interactive).
int runRepl(const ReplOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
            bool interactive);

struct WaveguideOptions {
  double frequency = 0.0;  // GHz
  std::string format = "text";  // text or json
};
int runWaveguide(const WaveguideOptions& options, std::ostream& out, std::ostream& err);

// ---- shared by the subcommands ----------------------------------------------

// Registers the frequency for FREQ() and FREQTAB(), or none.
void applyFrequency(const std::optional<double>& frequency);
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

}  // namespace rfsym::tool
