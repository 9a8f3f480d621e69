// rfsym deps: which symbols use a symbol, directly and through others.
#include <ostream>

#include "commands/commands.h"
#include "commands/common.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

std::string joined(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

}  // namespace

void printDependants(std::ostream& out, const SymbolSet& set, const std::string& name) {
  std::vector<std::string> direct = set.directDependants(name);
  std::vector<std::string> all = allDependants(set, name);
  out << "direct (" << direct.size() << "): " << joined(direct) << '\n';
  out << "transitive (" << all.size() << "): " << joined(all) << '\n';
}

std::string dependantsJson(const SymbolSet& set, const std::string& name) {
  return "{\"symbol\": " + jsonName(name) + ", \"direct\": " + jsonNames(set.directDependants(name)) +
         ", \"transitive\": " + jsonNames(allDependants(set, name)) + "}";
}

int runDeps(const DepsOptions& options, std::ostream& out, std::ostream& err) {
  applyFrequency(options.frequency);
  SymbolSet set = openExisting(options.file);
  reportRead(err, set, options.file, false);
  if (!set.has(options.name))
    throw ToolError("no symbol '" + options.name + "' in '" + options.file + "'");
  if (options.format == "json")
    out << dependantsJson(set, options.name) << '\n';
  else
    printDependants(out, set, options.name);
  return kExitOk;
}

}  // namespace rfsym::tool
