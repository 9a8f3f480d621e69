// rfsym eval: one expression, optionally over a symbol file and with
// parameters bound.
#include <ostream>

#include "commands.h"
#include "text.h"

namespace rfsym::tool {

int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err) {
  applyFrequency(options.frequency);
  SymbolSet set = options.file.empty() ? SymbolSet::scratch() : openExisting(options.file);
  std::vector<Parameter> parameters = parseParameters(set, options.parameters);
  Outcome r = set.evaluate(options.expression, parameters);
  if (!r.ok)
    throw ToolError("'" + options.expression + "': status " + std::to_string(r.status) + ": " +
                    describe(r.problem));
  reportWarning(err, r.problem);
  out << formatNumber(r.value) << '\n';
  return kExitOk;
}

}  // namespace rfsym::tool
