// The symbol record and the ordered list of one set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expression/names.h"
#include "expression/program.h"
#include "language/name_hash.h"
#include "symbols/dependencies.h"

namespace rfsym {
struct Engine;
}

namespace rfsym::symbols {


// One symbol.  The list it is linked into owns it.  It is the slot its
// name resolves to for the expression engine (see slotOf).
// What a recalculation pass reads comes first, so that a pass over a large
// set touches one cache line of each symbol besides its program.
struct Symbol {
  double value = 0.0;      // value of the last evaluation
  Symbol* next = nullptr;  // towards the last symbol
  std::uint64_t pass = 0;  // the recalculation pass that has reached it
  // The compiled expression, made at the first recalculation that needs it;
  // whatever changes the expression or the name drops it.
  expression::Program program;
  bool live = false;           // evaluated at every pass of a settled list (see SymbolList)
  bool hasExpression = false;  // false only in a record just made
  int position = 0;            // place in the list while the position index is fresh
  Symbol* prev = nullptr;      // towards the first symbol
  std::string name;        // exact text as defined; empty until defined
  std::string expression;  // stored expression text, ";" comment included
};



// The recalculation running on a list is the expression engine's scope.
// The lookup sees the symbols up to the boundary only.  Each pass has a
// number of its own and stamps the symbols it reaches with it, so a stamp
// answers visibility at once; a boundary set without a pass (number 0) is
// checked by walking.  A pass over the live symbols only answers
// visibility by positions (byPosition).
using Recalculation = expression::Scope;

// A symbol as the expression engine holds it: an opaque slot, which the
// engine's accessors (Engine::slotValue and the others) read back as the
// symbol.  Null stays null.
inline expression::Slot* slotOf(Symbol* s) { return reinterpret_cast<expression::Slot*>(s); }
inline const expression::Slot* slotOf(const Symbol* s) {
  return reinterpret_cast<const expression::Slot*>(s);
}
inline const Symbol* symbolOf(const expression::Slot* s) {
  return reinterpret_cast<const Symbol*>(s);
}

// How a list is recalculated: incrementally once settled, or always in
// full (from the programs, or reading every expression as text).  The last
// two are for the tests, which hold the first against them.
enum class PassMode : std::uint8_t { kIncremental, kFull, kInterpreted };

// The non-empty names of one list, by open addressing with linear probing.
// Keys are the symbols' own names, so a symbol must leave the index before
// its name changes and come back afterwards.  Each slot keeps its name's
// hash, so a probe touches a symbol only when the hashes match.
class NameIndex {
 public:
  Symbol* find(std::string_view name) const { return find(name, nameHash(name)); }
  Symbol* find(std::string_view name, std::uint64_t hash) const;  // hash is nameHash(name)
  void insert(Symbol* s);  // s->name is not empty and not in the index yet
  void reserveOneMore();  // after it, one insert allocates nothing
  void erase(const Symbol* s);
  void clear();
  std::size_t size() const { return used_; }
  std::size_t capacity() const { return slots_.size(); }

 private:
  struct Slot {
    std::uint64_t hash;
    Symbol* symbol;  // null for a free slot
  };
  std::size_t home(std::uint64_t hash) const;
  void grow();
  void place(const Slot& slot);

  static constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;  // 2^64 over the golden ratio, odd
  std::vector<Slot> slots_;  // a power of two long, at most half full
  std::size_t mask_ = 0;     // the slot count minus one, kept for the probes
  unsigned shift_ = 64;      // 64 minus the bits of a slot number
  std::size_t used_ = 0;
};

// The anchors of one set's list (first, current, last) and the indexes that
// keep lookups by name and by position cheap.  Owns its symbols.
class SymbolList {
 public:
  Symbol* first = nullptr;
  Symbol* current = nullptr;
  Symbol* last = nullptr;

  SymbolList() = default;
  SymbolList(const SymbolList&) = delete;
  SymbolList& operator=(const SymbolList&) = delete;
  ~SymbolList();

  // The indexes belong to the list routines (symbols.h); nothing else
  // changes them.
  NameIndex names;
  std::vector<Symbol*> positions;  // symbols by position, valid while fresh
  bool positionsFresh = true;
  int count = 0;                 // symbols linked into the list
  // Changes whenever the index's answer for some name may change, to a
  // number the engine never handed out before: a compiled text's bound
  // symbols stay valid while the epoch they were bound at is the list's.
  // A list still at 0 has never held a symbol.
  std::uint64_t epoch = 0;

  // A settled list is one where a full pass would give every symbol that
  // is not live the value it holds, without a failure, a warning or a call
  // to the host: a live symbol asks the host or uses itself or a live
  // symbol.  A pass over a settled list then evaluates the live symbols
  // alone, in list order, and gives what the full pass gives.  A full pass
  // that succeeds settles the list; any change of names or expressions
  // unsettles it, except a definition appended at the end, which stays
  // pending until a pass has evaluated it.
  bool settled = false;
  Symbol* pending = nullptr;
  std::vector<Symbol*> live;  // in list order

  // What uses what, as the last recalculation of the changed symbols read
  // it (dependencies.h); nothing else reads it.
  DependencyGraph dependencies;
};

// The lookup is inline: the expression parser calls it for every name it
// reads.

namespace detail {

// The same bytes; a byte loop beats a library call on names this short,
// and it only runs once the hashes agree.
inline bool sameName(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace detail

// The slot where a hash's probe sequence starts: the high bits after one
// more mixing step, because names that differ only in their last byte
// leave FNV's top bits nearly alike.
inline std::size_t NameIndex::home(std::uint64_t hash) const {
  return static_cast<std::size_t>(((hash ^ (hash >> 29)) * kMix) >> shift_);
}

// name -> the first slot of its probe run that holds it, or null at a gap.
inline Symbol* NameIndex::find(std::string_view name, std::uint64_t hash) const {
  if (used_ == 0) return nullptr;
  for (std::size_t i = home(hash);; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (!slot.symbol || (slot.hash == hash && detail::sameName(slot.symbol->name, name)))
      return slot.symbol;
  }
}

}  // namespace rfsym::symbols
