// How the expression engine finds what a name means.  It knows names only
// through this interface: a resolver hands out slots, a slot holds a value,
// and a scope tells which slots may be seen from where an evaluation stands.
// The symbols of the working set are the resolver every evaluation uses
// today (the symbols subsystem defines the functions below).
//
// A compiled text resolves each of its names to a slot once, and again only
// when the resolver's epoch moves on; a run then reads its slots, all of
// them at its start, with no call per name.  The interpreter, which reads a
// text seen once, asks for a visible slot by name as it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rfsym {
struct Engine;
}

namespace rfsym::expression {

// What a name resolves to.  A resolver's records begin with one (the
// symbols are slots), so that a run reads a value and the marks that tell
// its visibility straight from the record.  The constructor is declared so
// that a record built on a slot may use the slot's last bytes.
struct Slot {
  Slot() noexcept {}  // NOLINT(modernize-use-equals-default): see above
  double value = 0.0;      // the name's value now
  std::uint64_t pass = 0;  // the stamp of the last scope that reached the slot
  int position = 0;        // the slot's place in its resolver's order, while that is known
};

// Which slots an evaluation may see.  Without a scope, or with no boundary,
// every slot a resolver hands out may be seen.  Otherwise the slots up to
// the boundary may: by position when byPosition holds and the resolver's
// positions are fresh; by stamp when pass is not 0 and the boundary
// carries it; else slotVisible answers.
struct Scope {
  const Slot* boundary = nullptr;
  std::uint64_t pass = 0;
  bool byPosition = false;
};

// ---- The symbols of the working set ------------------------------------------

// The slot the name means to the resolver's index, whatever the scope: a
// compiled text binds its names by it.  Null for a name the index does not
// hold.  hash is the scanner's hash of name.
Slot* findSlot(Engine& e, std::string_view name, std::uint64_t hash);
// The slot the name means from where the evaluation stands, or null: the
// interpreter's lookup.
const Slot* findVisibleSlot(Engine& e, std::string_view name, std::uint64_t hash);
// Whether the running scope leaves s visible: the case the scope's marks do
// not answer.
bool slotVisible(Engine& e, const Slot* s);

// Reads the n slots' values into values: false, with values partly
// written, when one is null or may not be seen from the engine's scope
// (e.recalculation; e.positionsFresh() tells whether the positions
// answer).  Inline, and a template only so that it may be written before
// the engine is: every run of a program with names calls it.
template <class EngineType>
inline bool readSlots(EngineType& e, Slot* const* slots, std::size_t n, double* values) {
  const Scope* scope = e.recalculation;
  if (!scope || !scope->boundary) {  // every slot handed out is visible
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i]) return false;
      values[i] = slots[i]->value;
    }
  } else if (scope->byPosition && e.positionsFresh()) {
    const int limit = scope->boundary->position;
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i] || slots[i]->position > limit) return false;
      values[i] = slots[i]->value;
    }
  } else if (!scope->byPosition && scope->pass != 0 && scope->boundary->pass == scope->pass) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i] || slots[i]->pass != scope->pass) return false;
      values[i] = slots[i]->value;
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i] || !slotVisible(e, slots[i])) return false;
      values[i] = slots[i]->value;
    }
  }
  return true;
}

}  // namespace rfsym::expression
