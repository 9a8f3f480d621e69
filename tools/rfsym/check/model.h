// The checker's reading of one model file, shared by the files that carry
// out its parts: the names and cycles (model.cpp), the frequency tables
// (tables.cpp) and the runs (model_run.cpp).  Only the checker includes it.
#pragma once

#include <cctype>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "check/check.h"
#include "names/names.h"
#include "session/session.h"
#include "symfile/symfile.h"

namespace rfsym::tool::checking {

inline bool isHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
inline bool isDigitOrDot(char c) { return (c >= '0' && c <= '9') || c == '.'; }

inline std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

inline std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }


// One candidate line of the file, read as the library reads it.
struct ModelLine {
  FileLine line;
  DefinitionText text;
  bool kept = false;
  Problem reason;  // why the library dropped it, or kept it without a value
  bool noValue = false;  // kept without a value where the file was read
  std::string missing;   // for a line kept that way: the kept name it uses, if that is why
};

// A FREQTAB call of the model with what its arguments come to.
struct TableUse {
  int line = 1;
  int column = 1;
  int table = 0;
  int valueColumn = 1;
  std::string call;  // as written, blanks removed
};

// The file of table n beside the set file: its extension replaced by .frN.
std::string tableFileName(const std::string& setFile, int n);

// The arguments of the call whose "(" stands at open in expression, split at
// its own commas; each with the index of its first byte.
std::vector<std::pair<std::string, std::size_t>> callArguments(const std::string& e,
                                                               std::size_t open);

class ModelCheck {
 public:
  ModelCheck(std::string path, CheckFrequencies frequencies)
      : path_(std::move(path)), frequency_(frequencies.at), frequencies_(std::move(frequencies)) {}

  std::vector<Finding> run();

 private:
  void add(int line, int column, Severity s, std::string kind, std::string message) {
    findings_.push_back({path_, line, column, s, std::move(kind), std::move(message)});
  }
  void readLines(const SymbolSet& set);
  void checkNames();
  void checkUse(const ModelLine& m, const NameUse& u, std::size_t index, bool& explained);
  void checkArguments(const ModelLine& m, const NameUse& u, const Builtin& b);
  std::vector<std::string> cycleFrom(std::size_t index, const std::string& used) const;
  void checkHighBytes();
  void checkUnused();
  void checkTables(const SymbolSet& set);
  void checkTable(const SymbolSet& set, int n, const std::vector<TableUse>& uses);
  std::vector<TableUse> tableUses(const SymbolSet& set) const;
  const std::vector<std::string>& candidateNames();
  std::vector<std::optional<double>> runFrequencies() const;
  void checkRun(const SymbolSet& set);
  void checkTableRanges(const SymbolSet& set, const std::vector<std::optional<double>>& frequencies);
  void checkRead(const std::vector<std::optional<double>>& frequencies);

  std::string path_;
  std::optional<double> frequency_;
  CheckFrequencies frequencies_;
  std::vector<double> tableRows_;  // the frequencies of the rows of the tables read
  std::vector<ModelLine> lines_;
  std::unordered_map<std::string, std::vector<std::size_t>> definedAt_;  // name -> lines_ indexes
  std::set<std::string> cyclesSeen_;
  std::set<std::pair<int, std::string>> usesSeen_;  // line and name of each use told
  std::vector<Finding> findings_;
  std::vector<ReadLine> readWarnings_;         // the lines the read left a warning on
  std::map<int, TableUse> tableFirstUse_;      // of each table the set reads, its first call
  std::optional<std::vector<std::string>> candidates_;  // the names of lines_, once asked for
};

}  // namespace rfsym::tool::checking
