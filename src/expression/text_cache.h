// The programs of the texts a host evaluated, so that a text seen again is
// run without being read again.  Bounded in entries and in bytes; the least
// recently used entry goes first.  A program never answers from the past:
// its names are resolved against the set as it is at each run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
  Entry* find(std::string_view text, std::uint64_t hash);
  // Whether the text was met once before without being kept: a text is
  // compiled the second time it comes, so that a one-shot text costs no
  // more than reading it.
  bool seenBefore(std::uint64_t hash);
  // Keeps a program for text and hands its entry back; null when the text is too
  // large to keep.  Older entries go to make room.
  Entry* insert(std::string_view text, std::uint64_t hash, Program program);

  std::size_t size() const { return count_; }
  std::size_t bytes() const { return bytes_; }

 private:
  static constexpr std::size_t kSlots = 2 * kMaxEntries;  // a power of two, at most half full

  std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> 53) & (kSlots - 1); }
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
  static constexpr std::size_t kSeenWays = 4, kSeenSets = 512;
  std::array<std::uint32_t, kSeenWays * kSeenSets> seen_{};
  std::int32_t newest_ = kNone;
  std::int32_t oldest_ = kNone;
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

// The hash the cache files a text under.
std::uint64_t textHash(std::string_view text);

}  // namespace rfsym::expression
