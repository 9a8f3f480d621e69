/*
 * Switches an engine between its open sets: sets.working points at the record of the current slot,
 * or at scratch once releaseCurrentSlot has set current to -1.
 */
#include "interface/set_table.h"

#include <utility>

namespace rfsym::interface {

bool selectSet(Engine& e, int set) {
  SetTable& t = e.sets;
  if (set == t.current) return true;
  // The range tests come first because slots[set] must not be indexed out of bounds.
  if (set < 0 || set >= kMaxSets || !t.slots[set]) return false;
  // What was added while no set was current belongs to no set: release it.
  if (t.current < 0) t.scratch = std::make_unique<TSymbols>();
  t.current = set;
  t.working = t.slots[set].get();
  return true;
}

int freeSlot(const Engine& e) {
  for (int i = 0; i < kMaxSets; ++i)
    if (!e.sets.slots[i]) return i;
  return -1;
}

// slot must be an index from freeSlot, not the -1 it gives for a full table.
void occupySlot(Engine& e, int slot, std::string fileName) {
  auto record = std::make_unique<TSymbols>();
  record->fileName = std::move(fileName);
  SetTable& t = e.sets;
  t.slots[slot] = std::move(record);
  if (t.current < 0) t.scratch = std::make_unique<TSymbols>();
  t.current = slot;
  t.working = t.slots[slot].get();
}

void releaseCurrentSlot(Engine& e) {
  SetTable& t = e.sets;
  if (t.current >= 0) t.slots[t.current].reset();
  t.current = -1;
  t.scratch = std::make_unique<TSymbols>();
  t.working = t.scratch.get();
}

}  // namespace rfsym::interface
