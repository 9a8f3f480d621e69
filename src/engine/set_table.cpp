#include "engine/set_table.h"

#include <utility>

namespace rfsym::engine {

bool selectSet(Engine& e, int set) {
  SetTable& t = e.sets;
  if (set == t.current) return true;
  if (set < 0 || set >= kMaxSets || !t.slots[set]) return false;
  // What was added while no set was current belongs to no set: release it.
  // It is made before the selection changes: running out of memory leaves
  // the selection as it was.
  if (t.current < 0) t.scratch = std::make_unique<SetRecord>();
  t.current = set;
  t.working = t.slots[set].get();
  return true;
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
  std::unique_ptr<SetRecord> scratch;
  if (t.current < 0) scratch = std::make_unique<SetRecord>();
  t.slots[slot] = std::move(record);
  if (scratch) t.scratch = std::move(scratch);
  t.current = slot;
  t.working = t.slots[slot].get();
}

void releaseCurrentSlot(Engine& e) {
  SetTable& t = e.sets;
  if (t.current >= 0) {
    // While a set is current the scratch record is the empty one made when
    // it was selected: closing needs no memory, so it cannot fail half-way.
    t.slots[t.current].reset();
    t.current = -1;
  } else {
    // What was added while no set was current is dropped; the new record
    // comes first, so the working state never names one that is gone.
    t.scratch = std::make_unique<SetRecord>();
  }
  t.working = t.scratch.get();
}

}  // namespace rfsym::engine
