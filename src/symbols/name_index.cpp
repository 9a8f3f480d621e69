// The name index: open addressing, linear probing, deletion by backward
// shift so that no tombstones slow the probes down.
#include <functional>

#include "symbols/symbol_list.h"

namespace rfsym::symbols {

namespace {

constexpr std::size_t kFirstCapacity = 16;

}  // namespace

// The slot where a name's probe sequence starts.
std::size_t NameIndex::home(std::string_view name) const {
  return std::hash<std::string_view>{}(name) & (slots_.size() - 1);
}

// name -> the first slot of its probe run that holds it, or null at a gap.
SmbS* NameIndex::find(std::string_view name) const {
  if (used_ == 0) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(name);; i = (i + 1) & mask) {
    SmbS* s = slots_[i];
    if (!s || s->name == name) return s;
  }
}

// Puts s into the first free slot of its probe run.
void NameIndex::place(SmbS* s) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(s->name);
  while (slots_[i]) i = (i + 1) & mask;
  slots_[i] = s;
}

// Doubles the table and places every name again.
void NameIndex::grow() {
  std::vector<SmbS*> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? kFirstCapacity : old.size() * 2, nullptr);
  for (SmbS* s : old)
    if (s) place(s);
}

// The table stays at most half full, which keeps probe runs short.
void NameIndex::reserveOneMore() {
  if ((used_ + 1) * 2 > slots_.size()) grow();
}

void NameIndex::insert(SmbS* s) {
  reserveOneMore();
  place(s);
  ++used_;
}

// Empties s's slot and moves later members of the run back into the gap
// when their own home lies at or before it (cyclically).
void NameIndex::erase(const SmbS* s) {
  if (used_ == 0) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t gap = home(s->name);
  while (slots_[gap] && slots_[gap] != s) gap = (gap + 1) & mask;
  if (!slots_[gap]) return;  // not indexed
  slots_[gap] = nullptr;
  --used_;
  for (std::size_t j = (gap + 1) & mask; slots_[j]; j = (j + 1) & mask) {
    std::size_t k = home(slots_[j]->name);
    bool movable = gap <= j ? (k <= gap || k > j) : (k <= gap && k > j);
    if (!movable) continue;
    slots_[gap] = slots_[j];
    slots_[j] = nullptr;
    gap = j;
  }
}

void NameIndex::clear() {
  std::vector<SmbS*>().swap(slots_);
  used_ = 0;
}

}  // namespace rfsym::symbols
