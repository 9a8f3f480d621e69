// rfsym solve: the value of one symbol that brings another to a goal, found
// by the library between two bounds; with --write the file's line of the
// varied symbol takes the value, every other byte of the file kept.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <ostream>

#include "commands/commands.h"
#include "commands/common.h"
#include "commands/edit.h"
#include "explain/explain.h"
#include "io/io.h"
#include "messages/messages.h"
#include "rfsym.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

struct SolveOptions {
  std::string file;
  std::string goal;   // TARGET=VALUE
  std::string vary;   // NAME=LOWER:UPPER
  std::string frequency;
  std::string tolerance = "0";
  bool write = false;
  std::string format = "text";  // text, json or csv
};

// NAME=REST split at the first "="; a usage error when either side is empty.
std::pair<std::string, std::string> splitAssignment(const std::string& text, const char* what) {
  std::size_t eq = text.find('=');
  std::string name = eq == std::string::npos ? std::string() : trim(text.substr(0, eq));
  std::string rest = eq == std::string::npos ? std::string() : trim(text.substr(eq + 1));
  if (name.empty() || rest.empty())
    throw ToolError("'" + printable(text) + "' is not " + what, kExitUsage);
  return {name, rest};
}

double numberOf(const std::string& text, const std::string& what) {
  std::optional<double> v = parseNumber(text);
  if (!v) throw ToolError(what + " '" + printable(text) + "' is not a number", kExitUsage);
  return *v;
}

struct Request {
  std::string target, varied;
  double goal = 0, lower = 0, upper = 0, tolerance = 0;
  std::optional<double> frequency;
};

Request requestOf(const SolveOptions& o) {
  Request r;
  auto [target, goal] = splitAssignment(o.goal, "TARGET=VALUE");
  r.target = target;
  r.goal = numberOf(goal, "the goal of " + target);
  auto [varied, range] = splitAssignment(o.vary, "NAME=LOWER:UPPER (--vary)");
  r.varied = varied;
  std::size_t colon = range.find(':');
  if (colon == std::string::npos)
    throw ToolError("--vary " + printable(o.vary) + ": the range is LOWER:UPPER", kExitUsage);
  r.lower = numberOf(trim(range.substr(0, colon)), "the lower bound of " + varied);
  r.upper = numberOf(trim(range.substr(colon + 1)), "the upper bound of " + varied);
  if (!(r.lower < r.upper))
    throw ToolError("--vary " + printable(o.vary) + ": the lower bound must be below the upper one",
                    kExitUsage);
  r.tolerance = numberOf(o.tolerance, "--tol");
  if (r.tolerance < 0) throw ToolError("--tol must be 0 or more", kExitUsage);
  if (!o.frequency.empty()) r.frequency = numberOf(o.frequency, "-f");
  return r;
}

// Why the library found no value, in words that name the symbols, the
// bounds and the frequency.
std::string failureWords(const SymbolSet& set, const Request& r, const Solution& s,
                         const std::vector<FileLine>& lines) {
  const Problem& p = s.outcome.problem;
  const std::string bounds = r.varied + " from " + formatNumber(r.lower) + " to " + formatNumber(r.upper);
  const std::string at = atFrequency(r.frequency);
  const std::string goal = r.target + "=" + formatNumber(r.goal);
  switch (p.code) {
    case RFSYM_ERR_NOT_BRACKETED:
      return r.target + " does not reach " + formatNumber(r.goal) + " for " + bounds + " " + at +
             " (the bounds do not bracket it)";
    case RFSYM_ERR_NO_CONVERGENCE:
      return "solving " + goal + " for " + bounds + " " + at + ": no value found within " +
             std::to_string(s.iterations) + " trials; the bracket closed on " + r.varied + "=" +
             formatNumber(s.value) + ", where " + r.target + " may jump";
    case RFSYM_ERR_NOT_VARIED:
      return "cannot vary '" + r.varied + "': " +
             (r.varied == r.target ? "it is the target"
              : set.position(r.target) < set.position(r.varied)
                  ? "it stands below " + r.target + ", which cannot use it"
                  : "its expression '" + printable(set.expression(r.varied)) +
                        "' is not a single number");
    default:
      break;
  }
  if (s.iterations == 0)  // refused before any trial
    return "solving " + goal + " for " + bounds + ": " + describe(p);
  return "solving " + goal + " for " + bounds + ": at " + r.varied + "=" + formatNumber(s.value, 17) +
         ", " + failureText(set, p, lines, r.frequency);
}

void writeAnswer(std::ostream& out, const SolveOptions& o, const Request& r, const Solution& s) {
  if (o.format == "json") {
    out << "{\"varied\": " << jsonName(r.varied) << ", \"value\": " << jsonNumber(s.value, 17)
        << ", \"target\": " << jsonName(r.target) << ", \"goal\": " << jsonNumber(r.goal, 17)
        << ", \"reached\": " << jsonNumber(s.reached, 17) << ", \"iterations\": " << s.iterations
        << ", \"frequency\": " << (r.frequency ? jsonNumber(*r.frequency) : "null")
        << ", \"written\": " << (o.write ? "true" : "false") << "}\n";
  } else if (o.format == "csv") {
    out << "varied,value,target,goal,reached,iterations,frequency\n"
        << csvField(r.varied) << ',' << exactNumber(s.value) << ',' << csvField(r.target) << ','
        << exactNumber(r.goal) << ',' << exactNumber(s.reached) << ',' << s.iterations << ','
        << (r.frequency ? exactNumber(*r.frequency) : "") << '\n';
  } else {
    out << r.varied << " = " << formatNumber(s.value) << '\n'
        << r.target << " = " << formatNumber(s.reached) << " after " << s.iterations << " trials"
        << (r.frequency ? " " + atFrequency(r.frequency) : "") << '\n';
  }
}

// Writes the solution into the file under its lock: the varied symbol's
// line alone changes, and the new file must read back as the set with the
// solution, its number the very double found.
void writeSolution(const SolveOptions& o, const Request& r, const Solution& s, const SymbolSet& set,
                   LockedFile& file, const ScratchDir& scratch, const std::vector<FileLine>& lines,
                   std::ostream& err) {
  SymbolText text(file.bytes(), set);
  Definition d = defineChecked(set, r.varied + "=" + exactNumber(s.value), r.frequency, lines);
  int p = set.position(r.varied);
  if (p < 0 || set.value(p) != s.value)
    throw ToolError("the library reads " + exactNumber(s.value) + " as another number; " + o.file +
                    " was not changed");
  text.define(d);
  std::string bytes = editedBytes(text, scratch);
  requireReadsAs(bytes, set, o.file, scratch, false, err);
  file.replace(bytes);
}

int runSolve(const SolveOptions& o, std::ostream& out, std::ostream& err) {
  Request r = requestOf(o);
  applyFrequency(r.frequency);
  std::unique_ptr<ScratchDir> scratch;
  std::unique_ptr<LockedFile> file;
  if (o.write) {
    scratch = std::make_unique<ScratchDir>();  // first: a signal while the lock is awaited removes it too
    file = std::make_unique<LockedFile>(o.file, false);
  }
  SymbolSet set = o.write ? SymbolSet::open(o.file, ReadMode::Keeping) : openExisting(o.file);
  reportRead(err, set, o.file, false);
  for (const std::string& name : {r.target, r.varied})
    if (!set.has(name)) throw ToolError("no symbol '" + printable(name) + "' in " + printable(o.file));
  Solution s = set.solve(r.target, r.goal, r.varied, r.lower, r.upper, r.tolerance);
  std::vector<FileLine> lines = file ? splitSymbolFile(file->bytes()) : readSymbolFileLines(o.file);
  if (!s.outcome.ok) throw ToolError(failureWords(set, r, s, lines));
  reportWarning(err, s.outcome.problem, r.target + " " + atFrequency(r.frequency));
  if (file) writeSolution(o, r, s, set, *file, *scratch, lines, err);
  writeAnswer(out, o, r, s);
  return kExitOk;
}

}  // namespace

AddedCommand addSolve(CLI::App& app) {
  auto o = std::make_shared<SolveOptions>();
  CLI::App* c = app.add_subcommand("solve", "Find the value of a symbol that brings another to a goal");
  c->add_option("-s,--file", o->file, "the symbol file")->type_name("FILE")->required();
  c->add_option("GOAL", o->goal, "the target symbol and its goal")->type_name("TARGET=VALUE")->required();
  c->add_option("--vary", o->vary, "the symbol to vary, a number in the file, and its bounds")
      ->type_name("NAME=LOWER:UPPER")
      ->required();
  c->add_option("-f,--freq", o->frequency, "the frequency that FREQ() and FREQTAB() see")->type_name("F");
  c->add_option("--tol", o->tolerance, "stop once the bracket is this narrow (0: as narrow as doubles allow)")
      ->type_name("T")
      ->capture_default_str();
  c->add_flag("--write", o->write, "write the value into the file, changing only its line");
  c->add_option("--format", o->format, "how the answer is written")
      ->type_name("text|json|csv")
      ->capture_default_str()
      ->check(CLI::IsMember({"text", "json", "csv"}));
  return {c, [o] { return runSolve(*o, std::cout, std::cerr); }};
}

}  // namespace rfsym::tool
