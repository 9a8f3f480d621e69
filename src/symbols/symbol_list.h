// The symbol record and the ordered list of one set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/name_hash.h"

namespace rfsym {
struct Engine;
}

namespace rfsym::symbols {

// One symbol.  The list it is linked into owns it.
struct SmbS {
  std::string name;        // exact text as defined; empty until defined
  std::string expression;  // stored expression text, ";" comment included
  bool hasExpression = false;  // false only in a record just made
  int position = 0;        // place in the list while the position index is fresh
  double value = 0.0;      // value of the last evaluation
  SmbS* next = nullptr;    // towards the last symbol
  SmbS* prev = nullptr;    // towards the first symbol
  std::uint64_t pass = 0;  // the recalculation pass that has reached it
};

// The non-empty names of one list, by open addressing with linear probing.
// Keys are the symbols' own names, so a symbol must leave the index before
// its name changes and come back afterwards.  Each slot keeps its name's
// hash, so a probe touches a symbol only when the hashes match.
class NameIndex {
 public:
  SmbS* find(std::string_view name) const { return find(name, nameHash(name)); }
  SmbS* find(std::string_view name, std::uint64_t hash) const;  // hash is nameHash(name)
  void insert(SmbS* s);  // s->name is not empty and not in the index yet
  void reserveOneMore();  // after it, one insert allocates nothing
  void erase(const SmbS* s);
  void clear();
  std::size_t size() const { return used_; }
  std::size_t capacity() const { return slots_.size(); }

 private:
  struct Slot {
    std::uint64_t hash;
    SmbS* symbol;  // null for a free slot
  };
  std::size_t home(std::uint64_t hash) const;
  void grow();
  void place(const Slot& slot);

  std::vector<Slot> slots_;  // a power of two long, at most half full
  unsigned shift_ = 64;      // 64 minus the bits of a slot number
  std::size_t used_ = 0;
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

  // The indexes belong to the list routines (symbols.h); nothing else
  // changes them.
  NameIndex names;
  std::vector<SmbS*> positions;  // symbols by position, valid while fresh
  bool positionsFresh = true;
  int count = 0;                 // symbols linked into the list
};

}  // namespace rfsym::symbols
