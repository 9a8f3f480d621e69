// The text cache's hash: every byte of a text counts, wherever it stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "expression/text_cache.h"

namespace rfsym::testing {
namespace {

// A text of n bytes of the kind hosts write.
std::string textOfLength(std::size_t n) {
  const std::string pattern = "(er+1)/2+(er-1)/2/SQRT(1+12*h/w)*c0-";
  std::string text;
  while (text.size() < n) text += pattern;
  text.resize(n);
  return text;
}

// One byte changed at any place of a text of any length from 1 to 200 bytes
// changes the hash, and the part of it the once-seen filter compares as a
// tag; no two of all those texts share a hash.
TEST(TextHash, EveryByteCounts) {
  std::unordered_set<std::uint64_t> hashes;
  std::size_t texts = 0;
  for (std::size_t n = 1; n <= 200; ++n) {
    const std::string base = textOfLength(n);
    const std::uint64_t h = expression::textHash(base);
    hashes.insert(h);
    ++texts;
    for (std::size_t at = 0; at < n; ++at)
      for (char c : {'7', '\x80'}) {
        std::string changed = base;
        if (changed[at] == c) continue;
        changed[at] = c;
        const std::uint64_t g = expression::textHash(changed);
        ASSERT_NE(g >> 32, h >> 32) << "length " << n << ", byte " << at;
        hashes.insert(g);
        ++texts;
      }
  }
  EXPECT_EQ(hashes.size(), texts);
}

// The same bytes give the same hash wherever they are stored, and no byte
// around the text takes part.
TEST(TextHash, OnlyTheTextsOwnBytesTakePart) {
  for (std::size_t n : {0u, 1u, 3u, 4u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 200u}) {
    const std::string text = textOfLength(n);
    std::string framed = "\xff\xff" + text + "\xff\xff";
    std::string other = "00" + text + "00";
    EXPECT_EQ(expression::textHash(std::string_view(framed).substr(2, n)),
              expression::textHash(text)) << n;
    EXPECT_EQ(expression::textHash(std::string_view(other).substr(2, n)),
              expression::textHash(text)) << n;
  }
}

}  // namespace
}  // namespace rfsym::testing
