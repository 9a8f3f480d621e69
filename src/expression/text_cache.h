// The programs of the texts a host evaluated, so that a text seen again is
// run without being read again.  Bounded in entries and in bytes; an entry
// not used since the clock hand last passed it goes first, so that a hit
// only marks its entry.  A program never answers from the past: its names
// are resolved against the set as it is at each run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "expression/program.h"

namespace rfsym::expression {

class TextCache {
 public:
  static constexpr std::int32_t kNone = -1;
  struct Entry {
    std::uint64_t hash = 0;
    std::string text;  // the names of the program are slices of it
    Program program;
    bool live = false;  // holds a text
    bool used = false;  // found since the hand last passed
  };

  static constexpr std::size_t kMaxEntries = 1024;
  static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

  // The entry of text, or null.  A hit is marked used.
  // A text never kept usually finds its home slot free: that answer is
  // inline, the probe is not.
  Entry* find(std::string_view text, std::uint64_t hash) {
    if (count_ == 0 || slots_[home(hash)] == kNone) return nullptr;
    return probe(text, hash);
  }
  // Whether the text was met once before without being kept: a text is
  // compiled the second time it comes, so that a one-shot text costs no
  // more than reading it.
  bool seenBefore(std::uint64_t hash) {
    std::uint32_t* set = &seen_[(hash & (kSeenSets - 1)) * kSeenWays];
    auto tag = static_cast<std::uint32_t>(hash >> 32) | 1;  // 0 marks a way never used
    if (set[0] == tag || set[1] == tag || set[2] == tag || set[3] == tag) return true;
    set[3] = set[2];
    set[2] = set[1];
    set[1] = set[0];
    set[0] = tag;
    return false;
  }
  // Keeps a program for text and hands its entry back; null when the text is too
  // large to keep.  Older entries go to make room.
  Entry* insert(std::string_view text, std::uint64_t hash, Program program);

  // The pace of the lookups.  While every text is one never met (kIdleLimit
  // lookups in a row found no entry and no note, twice what the filter
  // remembers), one call in kGapShortest to kGapLongest looks its text up,
  // the gap drawn at random so that a text that comes back among others at
  // any period meets lookups; the rest are read as with the cache off.  The
  // gaps are long because a rare lookup costs a text far more than its
  // instructions: its code, its data and its branches have gone cold.  A
  // text met again (a hit, or a note found) brings back a lookup on every
  // call.  So a text repeated call after call while the lookups are sparse
  // is noted by its 71st call, kept by its 142nd and found on every call
  // after; one that comes back among others meets a lookup at one arrival in
  // 63.5 on average.  The filter's notes are cleared every kSeenWindow calls
  // meanwhile, so that it spans as many calls as it does when every text is
  // looked up.
  //
  // Whether this call looks its text up.
  bool looksUp() {
    if (skip_ == 0) return true;
    --skip_;
    return false;
  }
  // A lookup of the text under hash found neither an entry nor a note (and
  // noted it).
  void missed(std::uint64_t hash) {
    if (++idle_ >= kIdleLimit) spaceLookups(hash);
  }
  // A lookup found the text kept or noted: every call looks up again.
  void met() { idle_ = 0; }
  // Whether the lookups are sparse now, and how many looked up and missed
  // while they were.
  bool sparse() const { return idle_ >= kIdleLimit; }
  std::size_t sparseLookups() const { return sparseLookups_; }

  std::size_t size() const { return count_; }
  std::size_t bytes() const { return bytes_; }

  // Drops every entry whose program drop(program) is true for.
  template <class Test>
  void dropIf(Test drop) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].live && drop(entries_[i].program)) evict(static_cast<std::int32_t>(i));
  }

 private:
  static constexpr std::size_t kSlots = 2 * kMaxEntries;  // a power of two, at most half full

  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> 53) & (kSlots - 1); }
  Entry* probe(std::string_view text, std::uint64_t hash);
  std::size_t slotOf(std::int32_t entry) const;
  void evictOne();
  void evict(std::int32_t victim);
  static std::size_t costOf(const Entry& entry);

  std::vector<Entry> entries_;       // kMaxEntries once anything is kept
  std::vector<std::int32_t> slots_;  // entry numbers by hash, kNone where free
  std::vector<std::int32_t> free_;   // entry numbers not in use
  // Hashes met once: sets of four, the most recent first, so that texts
  // that share a set all get in.
  static constexpr std::size_t kSeenWays = 4, kSeenSets = 512;  // seenBefore tests four ways
  std::array<std::uint32_t, kSeenWays * kSeenSets> seen_{};

 public:
  // The pace of the lookups (above looksUp).
  static constexpr std::uint32_t kSeenWindow = kSeenWays * kSeenSets;  // calls the filter spans
  static constexpr std::uint32_t kIdleLimit = 2 * kSeenWindow;
  static constexpr std::uint32_t kGapShortest = 56, kGapLongest = 71;

 private:
  void spaceLookups(std::uint64_t hash);
  std::uint32_t idle_ = 0;          // lookups in a row that found nothing
  std::uint32_t skip_ = 0;          // calls to pass over before the next lookup
  std::uint32_t sinceCleared_ = 0;  // calls since the sparse lookups last cleared the notes
  std::uint32_t draw_ = 0x9E3779B9u;  // the state of the gaps' random numbers
  std::size_t sparseLookups_ = 0;
  std::size_t hand_ = 0;  // the entry the clock looks at next
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

namespace detail {

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline std::uint64_t load4(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The two halves of the 128-bit product, folded into one word.
inline std::uint64_t foldedProduct(std::uint64_t a, std::uint64_t b) {
  __extension__ using Wide = unsigned __int128;
  Wide p = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

inline std::uint64_t rotateLeft(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

}  // namespace detail

// The hash the cache files a text under, and the once-seen filter's tag.
// Every byte counts: texts that differ anywhere, also only in the middle
// (a value a host wrote in), must differ in the hash, or the filter takes a
// text's first arrival for its second and compiles it for nothing.  Sixteen
// bytes a step, each step one product of its two words that no other step
// waits for; the running sum only turns and adds, so that the multiplier
// works on the steps side by side.  The last sixteen bytes end it,
// overlapping the step before; shorter texts take the words they have.  No
// byte outside the text is read.
inline std::uint64_t textHash(std::string_view text) {
  using detail::foldedProduct;
  using detail::load4;
  using detail::load8;
  constexpr std::uint64_t kLength = 0x9E3779B97F4A7C15u, kFirst = 0xBF58476D1CE4E5B9u,
                          kSecond = 0x94D049BB133111EBu, kEnd = 0x243F6A8885A308D3u;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = n * kLength;
  if (n > 16) {
    const char* last = p + n - 16;
    for (; p < last; p += 16)
      h = detail::rotateLeft(h, 23) + foldedProduct(load8(p) ^ kFirst, load8(p + 8) ^ kSecond);
    h = detail::rotateLeft(h, 23) + foldedProduct(load8(last) ^ kFirst, load8(last + 8) ^ kSecond);
  } else if (n >= 8) {
    h += foldedProduct(load8(p) ^ kFirst, load8(p + n - 8) ^ kSecond);
  } else if (n >= 4) {
    h += foldedProduct((load4(p) | load4(p + n - 4) << 32) ^ kFirst, kSecond);
  } else if (n > 0) {
    auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    h += foldedProduct((byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16) ^ kFirst, kSecond);
  }
  return foldedProduct(h ^ kEnd, kLength);
}

}  // namespace rfsym::expression
