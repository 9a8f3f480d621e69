// The name index: open addressing, linear probing, deletion by backward
// shift so that no tombstones slow the probes down.
#include <string>

#include "symbols/symbol_list.h"

namespace rfsym::symbols {

namespace {

constexpr std::size_t kFirstCapacity = 16;
constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;  // 2^64 over the golden ratio, odd

// The same bytes; a byte loop beats a library call on names this short,
// and it only runs once the hashes agree.
bool sameName(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

// The slot where a hash's probe sequence starts: the high bits after one
// more mixing step, because names that differ only in their last byte
// leave FNV's top bits nearly alike.
std::size_t NameIndex::home(std::uint64_t hash) const {
  return static_cast<std::size_t>(((hash ^ (hash >> 29)) * kMix) >> shift_);
}

// name -> the first slot of its probe run that holds it, or null at a gap.
SmbS* NameIndex::find(std::string_view name, std::uint64_t hash) const {
  if (used_ == 0) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(hash);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.symbol || (slot.hash == hash && sameName(slot.symbol->name, name)))
      return slot.symbol;
  }
}

// Puts a member into the first free slot of its probe run.
void NameIndex::place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(slot.hash);
  while (slots_[i].symbol) i = (i + 1) & mask;
  slots_[i] = slot;
}

// Doubles the table and places every name again; the kept hashes spare
// hashing the names anew.
void NameIndex::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  std::size_t capacity = old.empty() ? kFirstCapacity : old.size() * 2;
  slots_.assign(capacity, Slot{0, nullptr});
  shift_ = 64;
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
  for (const Slot& slot : old)
    if (slot.symbol) place(slot);
}

// The table stays at most half full, which keeps probe runs short.
void NameIndex::reserveOneMore() {
  if ((used_ + 1) * 2 > slots_.size()) grow();
}

void NameIndex::insert(SmbS* s) {
  reserveOneMore();
  place(Slot{nameHash(s->name), s});
  ++used_;
}

// Empties s's slot and moves later members of the run back into the gap
// when their own home lies at or before it (cyclically).
void NameIndex::erase(const SmbS* s) {
  if (used_ == 0) return;
  const std::size_t mask = slots_.size() - 1;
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
  shift_ = 64;
  used_ = 0;
}

}  // namespace rfsym::symbols
