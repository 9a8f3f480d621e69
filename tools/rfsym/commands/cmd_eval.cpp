// rfsym eval: one expression, optionally over a symbol file and with
// parameters bound.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "names/names.h"
#include "commands/commands.h"
#include "commands/common.h"
#include "explain/explain.h"
#include "rfsym.h"
#include "symfile/symfile.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

// A text as a message quotes it: a long one by its two ends.
std::string quotedText(const std::string& text) {
  if (text.size() <= 60) return "'" + text + "'";
  return "'" + text.substr(0, 25) + "..." + text.substr(text.size() - 25) + "' (" +
         std::to_string(text.size()) + " characters)";
}

// "; did you mean width?" for a name the set does not define.
std::string suggestion(const SymbolSet& set, const Problem& p, const std::vector<Parameter>& parameters) {
  if (p.code != 7) return {};
  std::string name = p.symbol;
  if (name.empty()) {
    std::size_t open = p.message.find('\''), close = p.message.rfind('\'');
    if (open == std::string::npos || close <= open) return {};
    name = p.message.substr(open + 1, close - open - 1);
  }
  std::vector<std::string> candidates;
  for (const Symbol& s : set.symbols())
    if (!s.name.empty()) candidates.push_back(s.name);
  for (const Parameter& q : parameters) candidates.push_back(q.name);
  std::string near = closestName(name, candidates, false);
  if (!near.empty()) return "; did you mean " + near + "?";
  if (isBuiltinName(name)) return "; the built-in " + name + " is called with parentheses";
  std::string builtin = closestName(name, builtinNames(), true);
  return builtin.empty() ? "" : "; did you mean the built-in " + builtin + ", called with parentheses?";
}

// --program: the library's listing of the compiled text, for a developer.
int printProgram(const EvalOptions& options, std::ostream& out) {
  rfsym_engine* engine = rfsym_engine_new();
  if (!engine) throw ToolError("out of memory");
  int needed = 0;
  std::string text;
  int status = rfsym_programText(engine, options.expression.c_str(), nullptr, 0, &needed);
  if (status == 0) {
    text.resize(static_cast<std::size_t>(needed));
    status = rfsym_programText(engine, options.expression.c_str(), text.data(), needed, &needed);
    text.resize(text.empty() ? 0 : text.size() - 1);
  }
  rfsym_engine_free(engine);
  if (status != 0) throw ToolError("the library gave no program: status " + std::to_string(status));
  if (options.format == "json")
    out << "{\"expression\": " << jsonString(options.expression) << ", \"program\": "
        << jsonString(text) << "}\n";
  else
    out << text;
  return kExitOk;
}

}  // namespace

int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err) {
  if (options.program) return printProgram(options, out);
  applyFrequency(options.frequency);
  SymbolSet set = options.file.empty() ? SymbolSet::scratch() : openExisting(options.file);
  bool met = !options.file.empty() && reportRead(err, set, options.file, options.strict);
  if (met && options.strict) return kExitFailed;  // --strict: what the read met is an error
  std::vector<Parameter> parameters = parseParameters(set, options.parameters);
  const std::string& text = options.expression;
  const std::string at = atFrequency(options.frequency);
  // What the parser does not read would be left out of the value in silence.
  std::size_t length = boundLength(text, parameters);
  if (length > RFSYM_WINDOW_LENGTH)
    throw ToolError(quotedText(text) + ": the library reads only the first " +
                    std::to_string(RFSYM_WINDOW_LENGTH) + " characters of an expression, and this one has " +
                    std::to_string(length) + (parameters.empty() ? "" : " once its parameters are bound") +
                    " (blanks and a ;comment not counted)");
  // The set's values are those of its last recalculation: the expression may
  // use only those a recalculation at this frequency computes.
  if (!options.file.empty()) {
    Outcome recalc = set.recalculate();
    int stop = firstNotComputed(set, recalc);
    if (stop >= 0) {
      std::string why = failureText(set, recalc.problem, readSymbolFileLines(options.file), options.frequency);
      for (const std::string& name : symbolNamesIn(text)) {
        bool bound = std::any_of(parameters.begin(), parameters.end(),
                                 [&](const Parameter& p) { return p.name == name; });
        if (!bound && set.position(name) >= stop)
          throw ToolError(quotedText(text) + " uses '" + name + "', which is not computed: " + why);
      }
      reportProblem(err, options.strict, toolProblem(why), options.strict ? "--strict" : "");
      if (options.strict) return kExitFailed;
    }
  }
  Outcome r = set.evaluate(text, parameters);
  if (!r.ok) {
    std::string caret = trimRight(caretLines(text, r.problem.offset));
    std::string when = dependsOnFrequency(r.problem.code) ? " " + at : "";
    throw ToolError(quotedText(text) + when + ": status " + std::to_string(r.status) + ": " +
                    describe(r.problem) + suggestion(set, r.problem, parameters) +
                    (caret.empty() ? "" : "\n" + caret));
  }
  std::string when = dependsOnFrequency(r.problem.code) ? " " + at : "";
  if (options.strict && r.problem.code != 0) {
    reportProblem(err, true, r.problem, quotedText(text) + when + " (--strict)", text, r.problem.offset);
    return kExitFailed;
  }
  // A value the library computed no number for, and gave no reason: said so,
  // never passed on as a number in silence.
  if (r.problem.code == 0 && !std::isfinite(r.value)) {
    std::string why = quotedText(text) + " " + at + ": the value is " + notFiniteText(r.value) +
                      ", and the library gave no error (an operation without a number, such as "
                      "the square root or logarithm of a negative number)";
    reportProblem(err, options.strict, toolProblem(why), options.strict ? "--strict" : "");
    if (options.strict) return kExitFailed;
  }
  if (options.format == "json")
    out << "{\"expression\": " << jsonString(text) << ", \"frequency\": "
        << (options.frequency ? jsonNumber(*options.frequency) : "null") << ", "
        << jsonValueFields(r.value) << "}\n";
  else
    out << formatNumber(r.value) << '\n';
  reportProblem(err, false, r.problem, when.empty() ? "" : quotedText(text) + when, text,
                r.problem.offset);
  return kExitOk;
}

}  // namespace rfsym::tool
