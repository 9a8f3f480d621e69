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

// What a name resolves to: a record of the resolver's own, opaque here.
// The expression engine keeps pointers to slots and reads them only
// through the engine's accessors (Engine::slotValue, slotPass and
// slotPosition), which are inline, so that a run reads a value straight
// from the resolver's record and the record keeps the layout its own
// passes want.
struct Slot;

// Which slots an evaluation may see.  Without a scope, or with no boundary,
// every slot a resolver hands out may be seen.  Otherwise the slots up to
// the boundary may: by position when byPosition holds and the resolver's
// positions are fresh (a slot's position at most the boundary's); by stamp
// when pass is not 0 and the boundary carries it (a slot's stamp is pass);
// else slotVisible answers.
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
// interpreter's lookup (through Engine::visibleSlot, which answers the
// common case inline).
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
      values[i] = EngineType::slotValue(slots[i]);
    }
  } else if (scope->byPosition && e.positionsFresh()) {
    const int limit = EngineType::slotPosition(scope->boundary);
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i] || EngineType::slotPosition(slots[i]) > limit) return false;
      values[i] = EngineType::slotValue(slots[i]);
    }
  } else if (!scope->byPosition && scope->pass != 0 &&
             EngineType::slotPass(scope->boundary) == scope->pass) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i] || EngineType::slotPass(slots[i]) != scope->pass) return false;
      values[i] = EngineType::slotValue(slots[i]);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (!slots[i] || !slotVisible(e, slots[i])) return false;
      values[i] = EngineType::slotValue(slots[i]);
    }
  }
  return true;
}

}  // namespace rfsym::expression
