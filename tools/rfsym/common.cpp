// What several subcommands share.
#include <ostream>
#include <unordered_set>

#include "commands.h"
#include "text.h"

namespace rfsym::tool {

// Both cases act: a missing frequency calls noFrequency() rather than leaving in place what an
// earlier call set.
void applyFrequency(const std::optional<double>& frequency) {
  if (frequency)
    useFrequency(*frequency);
  else
    noFrequency();
}

SymbolSet openExisting(const std::string& file) {
  requireReadableFile(file);  // the library would open a missing file as an empty set
  return SymbolSet::open(file);
}

void reportWarning(std::ostream& err, const Problem& problem, const std::string& where) {
  if (problem.code == 0 && problem.message.empty()) return;
  err << "rfsym: warning: " << (where.empty() ? "" : where + ": ") << describe(problem) << '\n';
}

std::vector<std::string> allDependants(const SymbolSet& set, const std::string& name) {
  std::vector<std::string> found = set.directDependants(name);
  std::unordered_set<std::string> seen(found.begin(), found.end());
  // An index survives the reallocation that push_back may cause, and seen admits each name once,
  // so a cycle of symbols ends the walk.
  for (std::size_t i = 0; i < found.size(); ++i)  // found grows as the walk goes on
    for (std::string& d : set.directDependants(found[i]))
      if (seen.insert(d).second) found.push_back(std::move(d));
  std::vector<std::string> names;  // in list order
  for (const Symbol& s : set.symbols())
    if (seen.count(s.name)) names.push_back(s.name);
  return names;
}

namespace {

// One NAME=VALUE text as a parameter.
Parameter parseParameter(const SymbolSet& set, const std::string& text) {
  std::size_t eq = text.find('=');
  // The split is at the first '=', so the value may contain more of them.
  if (eq == std::string::npos || trim(text.substr(0, eq)).empty())
    throw ToolError("parameter '" + text + "' is not of the form NAME=VALUE", kExitUsage);
  Parameter p{trim(text.substr(0, eq)), 0.0};
  std::string value = text.substr(eq + 1);
  if (auto number = parseNumber(trim(value))) {
    p.value = *number;
    return p;
  }
  Outcome o = set.evaluate(value, {});  // an expression over the set
  if (!o.ok) throw ToolError("parameter '" + text + "': " + describe(o.problem));
  p.value = o.value;
  return p;
}

}  // namespace

std::vector<Parameter> parseParameters(const SymbolSet& set, const std::vector<std::string>& texts) {
  std::vector<Parameter> parameters;
  // Each text is parsed against set alone: its expression cannot use a parameter bound by another
  // text.
  for (const std::string& t : texts) parameters.push_back(parseParameter(set, t));
  return parameters;
}

}  // namespace rfsym::tool
