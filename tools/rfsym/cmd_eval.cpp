// rfsym eval: one expression, optionally over a symbol file and with
// parameters bound.
#include <algorithm>
#include <cmath>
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
  if (std::isnan(r.value) && !options.file.empty()) {
    std::vector<ReadLine> report = set.readReport();
    bool kept = std::any_of(report.begin(), report.end(), [](const ReadLine& l) { return l.kept(); });
    if (kept)  // a kept line's NaN is no value, not a result
      throw ToolError("'" + text + "' has no value here: it uses a symbol that has none where '" +
                      options.file + "' was read (above)");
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
