// The programs of the texts a host evaluated, so that a text seen again is
// run without being read again.  Bounded in entries and in bytes; the least
// recently used entry goes first.  A program never answers from the past:
// its names are resolved against the set as it is at each run.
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
    std::int32_t newer = kNone;
    std::int32_t older = kNone;
  };

  static constexpr std::size_t kMaxEntries = 1024;
  static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

  // The entry of text, or null.  A hit becomes the most recently used.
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

  std::size_t size() const { return count_; }
  std::size_t bytes() const { return bytes_; }

 private:
  static constexpr std::size_t kSlots = 2 * kMaxEntries;  // a power of two, at most half full

  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> 53) & (kSlots - 1); }
  Entry* probe(std::string_view text, std::uint64_t hash);
  std::size_t slotOf(std::int32_t entry) const;
  void unlinkLru(std::int32_t i);
  void pushNewest(std::int32_t i);
  void evictOldest();
  static std::size_t costOf(const Entry& entry);

  std::vector<Entry> entries_;       // kMaxEntries once anything is kept
  std::vector<std::int32_t> slots_;  // entry numbers by hash, kNone where free
  std::vector<std::int32_t> free_;   // entry numbers not in use
  // Hashes met once: sets of four, the most recent first, so that texts
  // that share a set all get in.
  static constexpr std::size_t kSeenWays = 4, kSeenSets = 512;  // seenBefore tests four ways
  std::array<std::uint32_t, kSeenWays * kSeenSets> seen_{};
  std::int32_t newest_ = kNone;
  std::int32_t oldest_ = kNone;
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

namespace detail {

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace detail

// The hash the cache files a text under.
// The length, the first sixteen bytes and the last eight: a few
// multiplications whatever the length, since the probe compares the whole
// text anyway and a weak spot costs a longer probe, never a wrong answer.
// No byte outside the text is read.
inline std::uint64_t textHash(std::string_view text) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15u;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t a = 0, b = 0, c = 0;
  if (n >= 8) {
    a = detail::load8(p);
    c = detail::load8(p + n - 8);
    if (n >= 16) b = detail::load8(p + 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) a |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  std::uint64_t h = (a ^ kMul) * (b ^ 0x243F6A8885A308D3u ^ n);
  h ^= h >> 29;
  h = (h ^ c) * kMul;
  return h ^ (h >> 32);
}


}  // namespace rfsym::expression
