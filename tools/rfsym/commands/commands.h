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

#include "session/session.h"

namespace CLI {
class App;
}

namespace rfsym::tool {

// A subcommand that registers itself, with its options, and what runs it
// once the command line is parsed.
struct AddedCommand {
  CLI::App* command;
  std::function<int()> run;
};
AddedCommand addSolve(CLI::App& app);
AddedCommand addTableImport(CLI::App& app);
AddedCommand addYield(CLI::App& app);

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
  std::vector<std::string> parameters;  // NAME=FROM:TO:COUNT each, swept as an outer product
  bool grid = false;                 // one row per frequency and combination
};
int runSweep(const SweepOptions& options, std::ostream& out, std::ostream& err);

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

struct SensOptions {
  std::string file;
  std::vector<std::string> inputs;   // the symbols differentiated by
  std::vector<std::string> outputs;  // the symbols differentiated
  std::optional<double> frequency;
  double step = 6e-6;                // relative to each input's value (1 for one at 0)
  std::string plot;                  // empty: no chart; NAME.svg or NAME.png
  std::string format = "text";       // text, csv or json
};
int runSens(const SensOptions& options, std::ostream& out, std::ostream& err);

struct CornersOptions {
  std::string file;
  std::vector<std::string> vary;     // NAME=LOW:HIGH
  std::vector<std::string> outputs;
  std::optional<double> frequency;
  int maxInputs = 12;                // more varied symbols are refused
  std::string format = "text";       // text, csv or json
};
int runCorners(const CornersOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rfsym::tool
