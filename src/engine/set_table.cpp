#include "engine/set_table.h"

#include <utility>

namespace rfsym::engine {

namespace {

// What was added while no set was current belongs to no set: it is released
// when the working state moves on.  Releasing needs no memory.  A host
// callback inside an evaluation of the scratch record must not release it.
void dropScratch(Engine& e) {
  if (e.sets.current < 0 && !e.inCallback()) clearWorkingRecord(e);  // the working state is the scratch
}

}  // namespace

bool selectSet(Engine& e, int set) {
  SetTable& t = e.sets;
  if (set == t.current) return true;
  if (set < 0 || set >= kMaxSets || !t.slots[set]) return false;
  dropScratch(e);
  t.current = set;
  t.working = t.slots[set].get();
  return true;
}

Selection currentSelection(const Engine& e) { return {e.sets.current, e.sets.working}; }

void restoreSelection(Engine& e, Selection s) {
  e.sets.current = s.current;
  e.sets.working = s.working;
}

int freeSlot(const Engine& e) {
  for (int i = 0; i < kMaxSets; ++i)
    if (!e.sets.slots[i]) return i;
  return -1;
}

void occupySlot(Engine& e, int slot, std::string fileName) {
  SetTable& t = e.sets;
  // Everything that can run out of memory comes before the first change: a
  // failure takes no slot.
  auto record = std::make_unique<SetRecord>();
  record->fileName = std::move(fileName);
  dropScratch(e);
  t.slots[slot] = std::move(record);
  t.current = slot;
  t.working = t.slots[slot].get();
}

void releaseCurrentSlot(Engine& e) {
  SetTable& t = e.sets;
  dropScratch(e);
  // While a set is current the scratch record is empty (it was emptied when
  // the set was selected): closing needs no memory, so it cannot fail
  // half-way.
  if (t.current >= 0) t.slots[t.current].reset();
  t.current = -1;
  t.working = &t.scratch;
}

}  // namespace rfsym::engine
