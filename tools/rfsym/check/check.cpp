#include "check/check.h"

#include <algorithm>
#include <ostream>

#include "check/model.h"
#include "session/session.h"
#include "text/text.h"

namespace rfsym::tool {

const char* severityName(Severity s) {
  switch (s) {
    case Severity::Error: return "error";
    case Severity::Warning: return "warning";
    case Severity::Info: return "info";
  }
  return "error";
}

std::string findingLine(const Finding& f) {
  return printable(f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
                   severityName(f.severity) + ": " + f.message);
}

std::string findingsJson(const std::vector<Finding>& findings) {
  std::string out = "[";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    out += i == 0 ? "\n  " : ",\n  ";
    out += "{\"file\": " + jsonName(f.file) + ", \"line\": " + std::to_string(f.line) +
           ", \"column\": " + std::to_string(f.column) + ", \"severity\": \"" +
           severityName(f.severity) + "\", \"kind\": " + jsonString(f.kind) +
           ", \"message\": " + jsonString(f.message) + "}";
  }
  return out + (findings.empty() ? "]\n" : "\n]\n");
}

std::vector<Finding> checkModelFile(const std::string& path, const std::optional<double>& frequency) {
  CheckFrequencies f;
  f.at = frequency;
  return checking::ModelCheck(path, f).run();
}

std::vector<Finding> checkModelFile(const std::string& path, const CheckFrequencies& frequencies) {
  return checking::ModelCheck(path, frequencies).run();
}

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream&) {
  std::vector<Finding> all;
  for (const std::string& file : options.files) {
    std::vector<Finding> found = checkModelFile(file, options.frequencies);
    all.insert(all.end(), found.begin(), found.end());
  }
  if (options.json)
    out << findingsJson(all);
  else
    for (const Finding& f : all) out << findingLine(f) << '\n';
  bool clean = std::none_of(all.begin(), all.end(),
                            [](const Finding& f) { return f.severity != Severity::Info; });
  return clean ? kExitOk : kExitFailed;
}

}  // namespace rfsym::tool
