// The text cache: open addressing by the text's hash, deletion by backward
// shift, and a clock over the entries for what goes when room is needed.
#include "expression/text_cache.h"

#include <cstring>

namespace rfsym::expression {

namespace {

using detail::load4;
using detail::load8;

// The texts are short: word by word, without a call, the last word
// overlapping the one before it instead of a loop over the bytes left.
bool sameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (load8(a + i) != load8(b + i)) return false;
    return load8(a + n - 8) == load8(b + n - 8);
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return false;
  return true;
}

}  // namespace

std::size_t TextCache::costOf(const Entry& entry) {
  return sizeof(Entry) + entry.text.capacity() + entry.program.bytes();
}

TextCache::Entry* TextCache::probe(std::string_view text, std::uint64_t hash) {
  for (std::size_t i = home(hash);; i = (i + 1) & (kSlots - 1)) {
    std::int32_t at = slots_[i];
    if (at == kNone) return nullptr;
    Entry& entry = entries_[static_cast<std::size_t>(at)];
    if (entry.hash == hash && entry.text.size() == text.size() &&
        sameBytes(entry.text.data(), text.data(), text.size())) {
      entry.used = true;
      return &entry;
    }
  }
}

std::size_t TextCache::slotOf(std::int32_t entry) const {
  std::size_t i = home(entries_[static_cast<std::size_t>(entry)].hash);
  while (slots_[i] != entry) i = (i + 1) & (kSlots - 1);
  return i;
}

// The hand passes used entries, taking their mark, and stops at the first
// entry that has none: at most one turn of the clock.
void TextCache::evictOne() {
  for (;;) {
    Entry& e = entries_[hand_];
    std::size_t at = hand_;
    hand_ = (hand_ + 1) % kMaxEntries;
    if (!e.live) continue;
    if (e.used) {
      e.used = false;
      continue;
    }
    evict(static_cast<std::int32_t>(at));
    return;
  }
}

// The victim leaves its slot; later members of its probe run move back
// into the gap when their home lies at or before it (cyclically).
void TextCache::evict(std::int32_t victim) {
  std::size_t gap = slotOf(victim);
  slots_[gap] = kNone;
  for (std::size_t j = (gap + 1) & (kSlots - 1); slots_[j] != kNone; j = (j + 1) & (kSlots - 1)) {
    std::size_t k = home(entries_[static_cast<std::size_t>(slots_[j])].hash);
    bool movable = gap <= j ? (k <= gap || k > j) : (k <= gap && k > j);
    if (!movable) continue;
    slots_[gap] = slots_[j];
    slots_[j] = kNone;
    gap = j;
  }
  Entry& e = entries_[static_cast<std::size_t>(victim)];
  bytes_ -= costOf(e);
  e.live = e.used = false;
  e.program = Program();
  std::string().swap(e.text);
  free_.push_back(victim);
  --count_;
}

// The gap to the next lookup, kGapShortest to kGapLongest calls, and the
// notes cleared once they span more calls than the filter does when every
// call looks up.  The text just looked up stays noted, so that a text
// repeated call after call is found noted at the next lookup.
void TextCache::spaceLookups(std::uint64_t hash) {
  if (idle_ == kIdleLimit) sinceCleared_ = 0;  // sparse from now on
  idle_ = kIdleLimit + 1;                      // and so it stays, however long
  ++sparseLookups_;
  draw_ ^= draw_ << 13;
  draw_ ^= draw_ >> 17;
  draw_ ^= draw_ << 5;
  skip_ = kGapShortest - 1 + (draw_ >> 28);
  static_assert(kGapLongest - kGapShortest == 15, "the gap takes four bits of the draw");
  sinceCleared_ += skip_ + 1;
  if (sinceCleared_ >= kSeenWindow) {
    seen_.fill(0);
    sinceCleared_ = 0;
    seenBefore(hash);
  }
}

TextCache::Entry* TextCache::insert(std::string_view text, std::uint64_t hash, Program program) {
  if (entries_.empty()) {  // made aside first: a failed allocation leaves the cache as it was
    std::vector<Entry> entries(kMaxEntries);
    std::vector<std::int32_t> slots(kSlots, kNone);
    std::vector<std::int32_t> free;
    free.reserve(kMaxEntries);
    for (std::size_t i = kMaxEntries; i-- > 0;) free.push_back(static_cast<std::int32_t>(i));
    entries_.swap(entries);
    slots_.swap(slots);
    free_.swap(free);
  }
  std::size_t cost = sizeof(Entry) + text.size() + program.bytes();
  if (cost > kMaxBytes) return nullptr;
  while (count_ > 0 && (count_ == kMaxEntries || bytes_ + cost > kMaxBytes)) evictOne();
  std::int32_t at = free_.back();
  Entry& e = entries_[static_cast<std::size_t>(at)];
  e.text.assign(text.data(), text.size());
  e.program = std::move(program);
  e.hash = hash;
  e.live = true;
  e.used = false;
  free_.pop_back();
  std::size_t i = home(hash);
  while (slots_[i] != kNone) i = (i + 1) & (kSlots - 1);
  slots_[i] = at;
  ++count_;
  bytes_ += costOf(e);
  return &e;
}

}  // namespace rfsym::expression
