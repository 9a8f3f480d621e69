// The tool's view of the library: one symbol set as a C++ object, the last
// error as a value, the frequency the library sees.  Everything here goes
// through the public C interface only, as any host would.
#pragma once

#include <optional>
#include <stdexcept>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace rfsym::tool {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the library refused, or a file could not be used
inline constexpr int kExitUsage = 2;   // a bad command line

// A failure the tool reports on one line and ends the command with.
class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& what, int exitCode = kExitFailed)
      : std::runtime_error(what), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// The library's last error: its code and message, and what the library
// knows of it: the reason, the symbol, the table file and the place.
struct Problem {
  int code = 0;
  std::string message;
  std::string reason;  // what the code means where its message says little
  std::string symbol;  // the symbol that failed or warned, if the library knows it
  std::string file;    // the table file a failing FREQTAB tried
  int offset = -1;     // the place in the text that failed, -1 when not known
};
// A problem the tool itself states, with no code.
inline Problem toolProblem(std::string message) {
  Problem p;
  p.message = std::move(message);
  return p;
}

// Reads the last error and clears it (getLastErrorMsg).
Problem takeLastError();

// Registers the function library of that name ("rf") on the tool's engine;
// nothing for an empty name.  A usage error for a library there is not.
void useFunctionLibrary(const std::string& library);
// The least and most arguments of a function registered on the tool's
// engine (a library's); false when none has that name.
bool registeredFunction(const std::string& name, int& least, int& most);
// The library a function of that name is in ("rf"), whether it is switched
// on or not; empty when none.
std::string functionLibraryOf(const std::string& name);
// "; MSZ0 is in the rf function library (--functions rf)" for such a
// function that is not registered; empty otherwise.
std::string functionLibraryHint(const std::string& name);

// True for the codes that leave an evaluation standing, as the library
// tells them (RFSYM_IS_WARNING).
bool isWarning(int code);

// The message with the code and, where the message alone says little
// ("Syntax error"), what the code means, and the table file of a failing
// FREQTAB: "Syntax error (code 8: division by zero)".
std::string describe(const Problem& problem);

// The frequency that FREQ() and FREQTAB() see from now on.
void useFrequency(double frequency);
// No frequency callback: FREQ() is 0.
void noFrequency();
// The frequency in force, none when there is no callback.
std::optional<double> frequencyInForce();
// Registers the frequency for FREQ() and FREQTAB(), or none.
void applyFrequency(const std::optional<double>& frequency);
// The frequencies of a sweep: points of them from from to to, both included,
// evenly spaced or (log) evenly spaced in ratio.
std::vector<double> sweepFrequencies(double from, double to, int points, bool log);
// The frequency of point i of such a sweep.
double sweepFrequency(double from, double to, int points, bool log, int i);

// The library's message and reason of a code, name filled in, as a
// problem of its own (a warning a read left on a line, for instance).
Problem problemOfCode(int code, const std::string& name, const std::string& file = {});

// What one library operation gave: success or failure, the value it
// computed, and the last error it left (the reason of a failure, or a
// warning after a success; code 0 when there is none).
struct Outcome {
  bool ok = true;
  int status = 0;
  double value = 0.0;
  Problem problem;
};

// A parameter bound by name for an evaluation.
struct Parameter {
  std::string name;
  double value = 0.0;
};

// One symbol as the library holds it.
struct Symbol {
  std::string name;
  std::string expression;  // as stored, a ";" comment included
  double value = 0.0;
};

// How a file is read.  Keeping: a line whose only fault is its evaluation
// where it is read (a division by zero, an argument out of range at the
// frequency of the reading) becomes a symbol with the value NaN, so that
// the set holds the same symbols whatever the frequency it was read at.
enum class ReadMode { Plain, Keeping };

// What the library's reader made of one line of the file.
struct ReadLine {
  int line = 0;         // 1-based line number
  int kind = 0;         // RFSYM_LINE_DEFINITION, _HEADER, _COMMENT, _BLANK
  int outcome = 0;      // RFSYM_LINE_NOT_DEFINITION, _DEFINED, _KEPT, _DROPPED
  Problem problem;      // why the line was kept or dropped; code 0 when defined
  int warning = 0;      // a code that did not stop the definition, else 0
  std::string warningText;  // the table file tried, or the unknown function
  std::string name;     // the symbol the line defines (as far as it was read)
  std::string missing;  // for code 7: the name not found (a kept line: the kept name it uses)
  bool dropped() const;
  bool kept() const;    // a symbol with the value NaN
};

// What a solve found (rfsym_solveSymbol): on success the varied value, the
// trial values taken and the target's value there; on failure the reason,
// with value the trial value a symbol failed at.
struct Solution {
  Outcome outcome;
  double value = 0.0;
  int iterations = 0;
  double reached = 0.0;
};

// One open set of the library; closing it is the destructor's work.
class SymbolSet {
 public:
  // Opens file into a new set; a missing file gives an empty set bound to
  // that name, as the library does.
  static SymbolSet open(const std::string& file, ReadMode mode = ReadMode::Plain);
  // A new empty set without a file.
  static SymbolSet scratch();

  SymbolSet(SymbolSet&& other) noexcept;
  SymbolSet& operator=(SymbolSet&& other) noexcept;
  SymbolSet(const SymbolSet&) = delete;
  SymbolSet& operator=(const SymbolSet&) = delete;
  ~SymbolSet();

  int index() const { return index_; }
  int count() const;
  double value(int position) const;
  // Every symbol, or every value, in list order.
  std::vector<Symbol> symbols() const;
  std::vector<double> values() const;
  // The stored expression of the named symbol, a ";" comment included.
  std::string expression(const std::string& name) const;
  // Position of the named symbol, -1 when there is none.
  int position(const std::string& name) const;
  bool has(const std::string& name) const { return position(name) >= 0; }
  // The symbols after name that use it directly, in list order.
  std::vector<std::string> directDependants(const std::string& name) const;
  // What the last read of the file made of each of its lines, in file order;
  // empty for a set that was never read.
  std::vector<ReadLine> readReport() const;
  // The frequency in force when the file was read; none without one.
  std::optional<double> readFrequency() const { return readAt_; }
  // The first and the last frequency of the set's table n (FREQTAB(n)), in
  // the table's own unit; none when the table cannot be read (the library's
  // last error is cleared).
  std::optional<std::pair<double, double>> tableRange(int n) const;
  // The five unit codes, positions 0 to 4.
  std::vector<int> units() const;
  // Recalculates the set; a failure stops at the first symbol that fails.
  Outcome recalculate() const;
  // Evaluates expression against the set with the parameters bound.
  Outcome evaluate(std::string_view expression, const std::vector<Parameter>& parameters) const;
  // Adds name=expression at the end, or redefines the symbol of that name in
  // place; definition is the whole text, a comment included.
  Outcome define(std::string_view definition) const;
  // Defines the text after the last symbol, as the file reader does with a
  // line, and takes the new symbol away again: the outcome says whether and
  // why the library refuses the line.  Leaves an unnamed symbol at the end,
  // which the next probe uses again; when the set no longer recalculates,
  // the symbol a successful probe made may stay as well.
  Outcome probe(std::string_view definition) const;
  // Gives the named symbol exactly value as its number, in place of its
  // expression and keeping its comment, and recalculates the symbols after
  // it; the outcome's value is the value the symbol then holds.
  Outcome setValue(const std::string& name, double value) const;
  // Deletes the named symbol; the library keeps it when others use it.
  Outcome remove(const std::string& name) const;
  // Saves the set to its file, or to file when one is given.
  Outcome save(const std::string& file = {}) const;
  // The value of varied between lower and upper at which target equals
  // goal; the set is left as it was.
  Solution solve(const std::string& target, double goal, const std::string& varied, double lower,
                 double upper, double tolerance) const;

 private:
  explicit SymbolSet(int index) : index_(index) {}
  int index_ = -1;
  std::optional<double> readAt_;
};

// Throws a ToolError unless path names a readable regular file.
void requireReadableFile(const std::string& path);

// Splits "a,b,,c" at the commas, dropping empty parts.
std::vector<std::string> splitList(std::string_view text);

}  // namespace rfsym::tool
