// rfsym eval: one expression, optionally over a symbol file and with
// parameters bound.
#include <ostream>

#include "commands.h"
#include "text.h"

namespace rfsym::tool {

int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err) {
  applyFrequency(options.frequency);
  SymbolSet set = options.file.empty() ? SymbolSet::scratch() : openExisting(options.file);
  bool met = !options.file.empty() && reportRead(err, set, options.file, options.strict);
  if (met && options.strict) return kExitFailed;  // --strict: what the read met is an error
  std::vector<Parameter> parameters = parseParameters(set, options.parameters);
  Outcome r = set.evaluate(options.expression, parameters);
  const std::string& text = options.expression;
  if (!r.ok) {
    std::string caret = trimRight(caretLines(text, r.problem.offset));
    throw ToolError("'" + text + "': status " + std::to_string(r.status) + ": " +
                    describe(r.problem) + (caret.empty() ? "" : "\n" + caret));
  }
  if (options.strict && r.problem.code != 0) {
    reportProblem(err, true, r.problem, "'" + text + "' (--strict)", text, r.problem.offset);
    return kExitFailed;
  }
  out << formatNumber(r.value) << '\n';
  reportProblem(err, false, r.problem, {}, text, r.problem.offset);
  return kExitOk;
}

}  // namespace rfsym::tool
