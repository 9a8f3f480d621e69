// The symbol record and the ordered list of one set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rfsym {
struct Engine;
}

namespace rfsym::symbols {

// One symbol.  The list it is linked into owns it.
struct SmbS {
  std::string name;        // exact text as defined; empty until defined
  std::string expression;  // stored expression text, ";" comment included
  bool hasExpression = false;  // false only in a record just made
  double value = 0.0;      // value of the last evaluation
  SmbS* next = nullptr;    // towards the last symbol
  SmbS* prev = nullptr;    // towards the first symbol
  std::uint64_t pass = 0;  // the recalculation pass that has reached it
};

// The anchors of one set's list (first, current, last) and the indexes that
// keep lookups by name and by position cheap.  Owns its symbols.
class SymbolList {
 public:
  SmbS* first = nullptr;
  SmbS* current = nullptr;
  SmbS* last = nullptr;

  SymbolList() = default;
  SymbolList(const SymbolList&) = delete;
  SymbolList& operator=(const SymbolList&) = delete;
  ~SymbolList();

  // The indexes are private to the symbols subsystem; see symbols.h for the
  // operations.
  struct Index;
  Index* index = nullptr;
};

}  // namespace rfsym::symbols
