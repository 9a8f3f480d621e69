// The name index: open addressing, linear probing, deletion by backward
// shift so that no tombstones slow the probes down.
#include "symbols/symbol_list.h"

namespace rfsym::symbols {

namespace {

constexpr std::size_t kFirstCapacity = 16;

}  // namespace

// Puts a member into the first free slot of its probe run.
void NameIndex::place(const Slot& slot) {
  std::size_t i = home(slot.hash);
  while (slots_[i].symbol) i = (i + 1) & mask_;
  slots_[i] = slot;
}

// Doubles the table and places every name again; the kept hashes spare
// hashing the names anew.
void NameIndex::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  std::size_t capacity = old.empty() ? kFirstCapacity : old.size() * 2;
  slots_.assign(capacity, Slot{0, nullptr});
  mask_ = capacity - 1;
  shift_ = 64;
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
  for (const Slot& slot : old)
    if (slot.symbol) place(slot);
}

// The table stays at most half full, which keeps probe runs short.
void NameIndex::reserveOneMore() {
  if ((used_ + 1) * 2 > slots_.size()) grow();
}

void NameIndex::insert(Symbol* s) {
  reserveOneMore();
  place(Slot{nameHash(s->name), s});
  ++used_;
}

// Empties s's slot and moves later members of the run back into the gap
// when their own home lies at or before it (cyclically).
void NameIndex::erase(const Symbol* s) {
  if (used_ == 0) return;
  const std::size_t mask = mask_;
  std::size_t gap = home(nameHash(s->name));
  while (slots_[gap].symbol && slots_[gap].symbol != s) gap = (gap + 1) & mask;
  if (!slots_[gap].symbol) return;  // not indexed
  slots_[gap].symbol = nullptr;
  --used_;
  for (std::size_t j = (gap + 1) & mask; slots_[j].symbol; j = (j + 1) & mask) {
    std::size_t k = home(slots_[j].hash);
    bool movable = gap <= j ? (k <= gap || k > j) : (k <= gap && k > j);
    if (!movable) continue;
    slots_[gap] = slots_[j];
    slots_[j].symbol = nullptr;
    gap = j;
  }
}

void NameIndex::clear() {
  std::vector<Slot>().swap(slots_);
  mask_ = 0;
  shift_ = 64;
  used_ = 0;
}

}  // namespace rfsym::symbols
