// rfsym: the command-line host of the rfsym library.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <functional>
#include <new>
#include <iostream>

#include "check/check.h"
#include "names/names.h"
#include "rfsym.h"
#include "commands/commands.h"
#include "messages/messages.h"
#include "text/text.h"

using namespace rfsym::tool;

namespace {

// Numbers on the command line are read without the C locale.
const CLI::Validator kNumber(
    [](std::string& s) { return parseNumber(s) ? std::string() : "'" + s + "' is not a number"; },
    "");
// CLI11 takes an empty return as acceptance and other text as the error message. The check runs
// during parsing, which is why the sweep route can dereference parseInt's result without testing
// it.
const CLI::Validator kInteger(
    [](std::string& s) { return parseInt(s) ? std::string() : "'" + s + "' is not a whole number"; },
    "");

// Empty text stands for an option that was not given, which is how Options::frequency starts out.
std::optional<double> optionalNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return parseNumber(text);
}

// The options of every subcommand, filled by the parser.
struct Options {
  EvalOptions eval;
  ShowOptions show;
  SweepOptions sweep;
  std::string from, to, points = "21", digits = "15";
  bool sweepCsv = false;
  DepsOptions deps;
  EditOptions set, rm;
  ReplOptions repl;
  std::string waveguide;
  std::string waveguideFormat = "text";
  CheckOptions check;
  std::string checkFormat = "text";
  std::string checkFrom, checkTo, checkPoints = "21";
  SensOptions sens;
  std::string sensStep = "6e-6";
  CornersOptions corners;
  std::string maxInputs = "12";
  std::string frequency;  // -f of whichever subcommand ran
  std::string functions;  // --functions of whichever subcommand ran
};

// Gives c the --functions option of the commands that evaluate or check.
void addFunctions(CLI::App* c, Options& o) {
  c->add_option("--functions", o.functions, "switch on a library of functions (rf)")
      ->type_name("LIB");
}

// A subcommand and what runs it once the line is parsed.
struct Route {
  // Owned by the main CLI::App, so a Route must not outlive it.
  CLI::App* command;
  // Returns the exit status of the process.
  std::function<int()> run;
};

// Gives c the --format option of the commands that write text or JSON.
void addFormat(CLI::App* c, std::string& format) {
  c->add_option("--format", format, "how the answer is written")
      ->type_name("text|json")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json"}));
}

// Gives c the -f option and routes it to run, with the frequency read into
// the subcommand's options.
template <class Sub>
Route withFrequency(CLI::App* c, Options& o, Sub& sub,
                    int (*run)(const Sub&, std::ostream&, std::ostream&)) {
  c->add_option("-f,--freq", o.frequency, "the frequency that FREQ() and FREQTAB() see")
      ->type_name("F")
      ->check(kNumber);
  addFunctions(c, o);
  return {c, [&o, &sub, run] {
            useFunctionLibrary(o.functions);
            sub.frequency = optionalNumber(o.frequency);
            return run(sub, std::cout, std::cerr);
          }};
}

Route addEval(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("eval", "Evaluate an expression");
  c->add_option("EXPR", o.eval.expression, "the expression (after -- when it begins with -)")->type_name("")
      ->required();
  c->add_option("-s,--file", o.eval.file, "a symbol file whose symbols the expression may use")
      ->type_name("FILE");
  c->add_option("-p,--param", o.eval.parameters, "bind NAME to VALUE, a number or an expression")
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  c->add_flag("--strict", o.eval.strict, "a warning is an error (exit 1)");
  c->add_flag("--program", o.eval.program,
              "print the program the library compiles EXPR to, and evaluate nothing");
  addFormat(c, o.eval.format);
  return withFrequency(c, o, o.eval, runEval);
}

Route addShow(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("show", "List a symbol file's symbols, and the lines that did not define");
  c->add_option("FILE", o.show.file, "the symbol file")->type_name("")->required();
  c->add_flag("--strict", o.show.strict, "a warning is an error (exit 1)");
  addFormat(c, o.show.format);
  return withFrequency(c, o, o.show, runShow);
}

Route addSweep(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("sweep", "Recalculate a set over a range of frequencies");
  c->add_option("FILE", o.sweep.file, "the symbol file")->type_name("")->required();
  c->add_option("--from", o.from, "the first frequency")->type_name("F1")->required()->check(kNumber);
  c->add_option("--to", o.to, "the last frequency")->type_name("F2")->required()->check(kNumber);
  c->add_option("--points", o.points, "the number of frequencies, ends included")
      ->type_name("N")
      ->capture_default_str()
      ->check(kInteger);
  c->add_flag("--log", o.sweep.log, "space the frequencies evenly in ratio, and plot on a log axis");
  c->add_option("--symbols", o.sweep.symbols, "the symbols to show (default: all)")
      ->type_name("NAME,...")
      ->delimiter(',');
  c->add_option("--format", o.sweep.format, "how the values are written")
      ->type_name("table|csv|json")
      ->capture_default_str()
      ->check(CLI::IsMember({"table", "csv", "json"}));
  c->add_flag("--csv", o.sweepCsv, "the same as --format csv");
  c->add_option("--plot", o.sweep.plot, "also write a chart to this file, SVG or PNG by its extension")
      ->type_name("OUT.svg|OUT.png");
  c->add_flag("--strict", o.sweep.strict, "a warning is an error (exit 1)");
  c->add_option("-p,--param", o.sweep.parameters,
                "also sweep a symbol that holds a number over COUNT values from FROM to TO (repeatable)")
      ->type_name("NAME=FROM:TO:COUNT")
      ->allow_extra_args(false);
  c->add_flag("--grid", o.sweep.grid, "one row per frequency and combination of parameters");
  c->add_option("--unit", o.sweep.unit,
                 "the unit of --from, --to and the output (e.g. GHz); a label only without --model-unit")
      ->type_name("TEXT");
  c->add_option("--model-unit", o.sweep.modelUnit,
                "the unit the model's FREQ() is in (Hz, kHz, MHz, GHz, THz): --unit then converts")
      ->type_name("UNIT");
  c->add_option("--digits", o.digits, "significant digits of the values")
      ->type_name("N")
      ->capture_default_str()
      ->check(kInteger);
  addFunctions(c, o);
  return {c, [&o] {
            useFunctionLibrary(o.functions);
            o.sweep.from = *parseNumber(o.from);
            o.sweep.to = *parseNumber(o.to);
            o.sweep.points = *parseInt(o.points);
            o.sweep.digits = *parseInt(o.digits);
            if (o.sweepCsv) o.sweep.format = "csv";
            return runSweep(o.sweep, std::cout, std::cerr);
          }};
}

Route addDeps(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("deps", "The symbols that use NAME, directly and transitively");
  c->add_option("FILE", o.deps.file, "the symbol file")->type_name("")->required();
  c->add_option("NAME", o.deps.name, "the symbol")->type_name("")->required();
  addFormat(c, o.deps.format);
  return withFrequency(c, o, o.deps, runDeps);
}

// set and rm share their options.
CLI::App* addEdit(CLI::App& app, EditOptions& e, const char* name, const char* about,
                  const char* items) {
  // The parser writes straight into e, so set and rm must each pass their own EditOptions.
  CLI::App* c = app.add_subcommand(name, about);
  c->add_option("FILE", e.file, "the symbol file, changed in place")->type_name("")->required();
  c->add_option(items, e.items, "what to change")->type_name("")->required();
  c->add_flag("--force", e.force, "save even when the changed file would read as a different set");
  return c;
}

Route addSet(CLI::App& app, Options& o) {
  CLI::App* c = addEdit(app, o.set, "set", "Add or redefine symbols in a file", "NAME=EXPR");
  // Added here and not in addEdit, so rm rejects --create as a usage error.
  c->add_flag("--create", o.set.create, "start the file when it does not exist");
  return withFrequency(c, o, o.set, runSet);
}

Route addRemove(CLI::App& app, Options& o) {
  CLI::App* c = addEdit(app, o.rm, "rm", "Delete symbols from a file", "NAME");
  return withFrequency(c, o, o.rm, runRemove);
}

// The session reads stdin, with line editing when it is a terminal.
int replOnStdin(const ReplOptions& options, std::ostream& out, std::ostream& err) {
  // Only stdin is tested: piped input turns line editing off, while redirected output does not.
  return runRepl(options, std::cin, out, err, ::isatty(STDIN_FILENO) == 1);
}

Route addRepl(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("repl", "An interactive session over a symbol set");
  // Not required, so a session can start without a file.
  c->add_option("FILE", o.repl.file, "the symbol file (a new one is written on save)")->type_name("");
  return withFrequency(c, o, o.repl, replOnStdin);
}

Route addWaveguide(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("waveguide", "The standard waveguides for a frequency in GHz");
  c->add_option("F", o.waveguide, "the frequency in GHz")->type_name("")->required()->check(kNumber);
  addFormat(c, o.waveguideFormat);
  return {c, [&o] {
            WaveguideOptions w{*parseNumber(o.waveguide), o.waveguideFormat};
            return runWaveguide(w, std::cout, std::cerr);
          }};
}

Route addCheck(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("check", "Find the mistakes in symbol files (exit 0 only when clean)");
  c->add_option("FILE", o.check.files, "the symbol files")->type_name("")->required();
  c->add_option("--format", o.checkFormat, "text: file:line:column: severity: message; json")
      ->type_name("text|json")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json"}));
  c->add_option("-f,--freq", o.frequency, "the frequency that FREQ() and FREQTAB() see "
                "(default: each table at its first row)")
      ->type_name("F")
      ->check(kNumber);
  CLI::Option* from = c->add_option("--from", o.checkFrom, "run the set from this frequency ...")
                          ->type_name("F1")
                          ->check(kNumber);
  CLI::Option* to = c->add_option("--to", o.checkTo, "... to this one (default: each table's rows)")
                        ->type_name("F2")
                        ->check(kNumber);
  from->needs(to);
  to->needs(from);
  c->add_option("--points", o.checkPoints, "the number of frequencies from F1 to F2, ends included")
      ->type_name("N")
      ->capture_default_str()
      ->check(kInteger);
  addFunctions(c, o);
  return {c, [&o] {
            useFunctionLibrary(o.functions);
            o.check.frequencies.at = optionalNumber(o.frequency);
            o.check.frequencies.from = optionalNumber(o.checkFrom);
            o.check.frequencies.to = optionalNumber(o.checkTo);
            o.check.frequencies.points = *parseInt(o.checkPoints);
            if (o.check.frequencies.points < 1) throw ToolError("--points must be 1 or more", kExitUsage);
            o.check.json = o.checkFormat == "json";
            return runCheck(o.check, std::cout, std::cerr);
          }};
}

// Gives c the --format option of the commands that write text, CSV or JSON.
void addTableFormat(CLI::App* c, std::string& format) {
  c->add_option("--format", format, "how the answer is written")
      ->type_name("text|csv|json")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "csv", "json"}));
}

Route addSens(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("sens", "Each output's derivative and normalised sensitivity to each input");
  c->add_option("-s,--file", o.sens.file, "the symbol file")->type_name("FILE")->required();
  c->add_option("--inputs", o.sens.inputs, "the symbols to differentiate by")
      ->type_name("NAME,...")
      ->delimiter(',')
      ->required();
  c->add_option("--outputs", o.sens.outputs, "the symbols to differentiate")
      ->type_name("NAME,...")
      ->delimiter(',')
      ->required();
  c->add_option("--step", o.sensStep, "the central-difference step, a fraction of each input's value")
      ->type_name("S")
      ->capture_default_str()
      ->check(kNumber);
  c->add_option("--plot", o.sens.plot, "also write a bar chart to this file, SVG or PNG by its extension")
      ->type_name("OUT.svg|OUT.png");
  addTableFormat(c, o.sens.format);
  Route r = withFrequency(c, o, o.sens, runSens);
  return {c, [&o, run = r.run] {
            o.sens.step = *parseNumber(o.sensStep);
            return run();
          }};
}

Route addCorners(CLI::App& app, Options& o) {
  CLI::App* c = app.add_subcommand("corners", "Every combination of the ends of ranges, and each output's worst cases");
  c->add_option("-s,--file", o.corners.file, "the symbol file")->type_name("FILE")->required();
  c->add_option("--vary", o.corners.vary, "a symbol and its range (repeat, or separate by commas)")
      ->type_name("NAME=LOW:HIGH")
      ->delimiter(',')
      ->required();
  c->add_option("--outputs", o.corners.outputs, "the symbols whose lowest and highest values are wanted")
      ->type_name("NAME,...")
      ->delimiter(',')
      ->required();
  c->add_option("--max-inputs", o.maxInputs, "the most varied symbols run (2^N corners)")
      ->type_name("N")
      ->capture_default_str()
      ->check(kInteger);
  addTableFormat(c, o.corners.format);
  Route r = withFrequency(c, o, o.corners, runCorners);
  return {c, [&o, run = r.run] {
            o.corners.maxInputs = *parseInt(o.maxInputs);
            return run();
          }};
}

// What --version prints: the version of the library that is loaded, which
// the tool's own is; a library other than the one the tool was built with
// is named as such.
std::string versionLine() {
  const char* loaded = "";
  int number = rfsym_version(&loaded);
  std::string line = std::string("rfsym ") + loaded;
  if (number != RFSYM_VERSION_NUMBER)
    line += std::string(" (librfsym ") + loaded + " loaded; the tool was built with " +
            RFSYM_TOOL_VERSION + ")";
  return line;
}

// Parses the command line; a usage error gives one line and status 2.
int parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    bool unknown = app.get_subcommands().empty() && argc > 1 && argv[1][0] != '-';
    if (unknown) {
      std::vector<std::string> commands;
      for (const CLI::App* c : app.get_subcommands({})) commands.push_back(c->get_name());
      std::string near = closestName(argv[1], commands, false);
      message(std::cerr, Level::Error,
              "unknown command '" + printable(argv[1]) + "'" +
                  (near.empty() ? "" : "; did you mean " + near + "?") + " (see rfsym --help)");
    } else {
      message(std::cerr, Level::Error, printable(e.what(), true) + " (see rfsym --help)");
    }
    return kExitUsage;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"rfsym: evaluate expressions, inspect and edit symbol files, and sweep them over "
               "frequency.",
               "rfsym"};
  app.set_version_flag("--version", versionLine());
  app.require_subcommand(1);
  app.fallthrough();  // -q after the command as well as before it
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "write only the answer: no warnings or notes (errors stay)");
  app.footer("Colour marks the messages on a terminal, unless NO_COLOR is set.\n"
             "Exit status: 0 success, 1 the library or a file refused, 2 a bad command line.\n");
  Options options;
  std::vector<Route> routes = {addEval(app, options),   addShow(app, options),
                               addSweep(app, options),  addDeps(app, options),
                               addSet(app, options),    addRemove(app, options),
                               addRepl(app, options),   addWaveguide(app, options),
                               addCheck(app, options),  addSens(app, options),
                               addCorners(app, options)};
  for (auto add : {addSolve, addTableImport, addYield}) {
    AddedCommand added = add(app);
    routes.push_back({added.command, added.run});
  }
  setMessageStyle(false, colourSuits(STDERR_FILENO));
  int parsed = parse(app, argc, argv);
  if (parsed >= 0) return parsed;
  setMessageStyle(quiet, colourSuits(STDERR_FILENO));
  try {
    for (const Route& r : routes)
      if (r.command->parsed()) return r.run();
  } catch (const ToolError& e) {
    message(std::cerr, Level::Error, printable(e.what(), true));
    return e.exitCode();
  } catch (const std::bad_alloc&) {
    message(std::cerr, Level::Error, "out of memory");
    return kExitFailed;
  } catch (const std::exception& e) {
    message(std::cerr, Level::Error, printable(e.what(), true));
    return kExitFailed;
  }
  return kExitUsage;
}
