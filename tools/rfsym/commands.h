// The subcommands of the tool.  Each takes its parsed options and the
// streams to write to, returns the exit status, and throws ToolError for a
// failure that ends it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace rfsym::tool {

struct EvalOptions {
  std::string expression;
  std::string file;                  // empty: an empty set
  std::optional<double> frequency;   // none: no frequency callback
  std::vector<std::string> parameters;  // NAME=VALUE
};
int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err);

struct ShowOptions {
  std::string file;
  std::optional<double> frequency;
};
int runShow(const ShowOptions& options, std::ostream& out, std::ostream& err);

struct SweepOptions {
  std::string file;
  double from = 0.0;
  double to = 0.0;
  int points = 0;
  bool log = false;
  std::vector<std::string> symbols;  // empty: every symbol
  bool csv = false;
  std::string plot;                  // empty: no chart
  std::string unit;                  // label of the frequency, e.g. GHz
  int digits = 15;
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
// Reads commands from in, with line editing and history when in is the
// terminal (interactive).
int runRepl(const ReplOptions& options, std::istream& in, std::ostream& out, std::ostream& err,
            bool interactive);

struct WaveguideOptions {
  double frequency = 0.0;  // GHz
};
int runWaveguide(const WaveguideOptions& options, std::ostream& out, std::ostream& err);

// ---- shared by the subcommands ----------------------------------------------

// Registers the frequency for FREQ() and FREQTAB(), or none.
void applyFrequency(const std::optional<double>& frequency);
// Opens a file that must exist.
SymbolSet openExisting(const std::string& file);
// Prints a warning the library left after a success; nothing for code 0.
void reportWarning(std::ostream& err, const Problem& problem, const std::string& where = {});
// The symbols that use name directly or through others, in list order.
std::vector<std::string> allDependants(const SymbolSet& set, const std::string& name);
// The set as a table: position, name, value, expression, comment.
void printSymbolTable(std::ostream& out, const SymbolSet& set);
// The direct and the transitive dependants of name, one line each.
void printDependants(std::ostream& out, const SymbolSet& set, const std::string& name);
// The unit codes as "-1 -1 -1 -1 -1".
std::string unitCodesText(const std::vector<int>& codes);
// NAME=VALUE texts as parameters; VALUE is a number or an expression over set.
std::vector<Parameter> parseParameters(const SymbolSet& set, const std::vector<std::string>& texts);

}  // namespace rfsym::tool
