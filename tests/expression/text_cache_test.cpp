// The text cache: its hash, where every byte of a text counts wherever it
// stands, and what it lets go when it is full.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "expression/expression.h"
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

// Texts found again and again stay while a stream of other texts passes
// through the full cache; of those others, the oldest go first.
TEST(TextCache, TextsInUseStayWhileOthersPassThrough) {
  using expression::TextCache;
  using expression::textHash;
  TextCache cache;
  auto keep = [&](const std::string& text) {
    return cache.insert(text, textHash(text), expression::compileProgram(text)) != nullptr;
  };
  std::vector<std::string> hot;
  for (int i = 0; i < 100; ++i) hot.push_back("x*" + std::to_string(i));
  for (const std::string& text : hot) ASSERT_TRUE(keep(text));
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(keep("y+" + std::to_string(i)));
    for (const std::string& text : hot)
      ASSERT_NE(cache.find(text, textHash(text)), nullptr) << text << " after " << i;
  }
  EXPECT_EQ(cache.size(), TextCache::kMaxEntries);
  EXPECT_EQ(cache.find("y+0", textHash("y+0")), nullptr);
  EXPECT_EQ(cache.find("y+4000", textHash("y+4000")), nullptr);
  for (int i = 5000 - 100; i < 5000; ++i) {
    std::string text = "y+" + std::to_string(i);
    EXPECT_NE(cache.find(text, textHash(text)), nullptr) << text;
  }
}

// Filed under one hash, a text is found only by its own bytes: one byte
// changed anywhere, in texts of 1 to 40 bytes, is another text.
TEST(TextCache, ATextIsFoundOnlyByItsOwnBytes) {
  using expression::TextCache;
  constexpr std::uint64_t kHash = 0x0123456789ABCDEFu;
  for (std::size_t n = 1; n <= 40; ++n) {
    TextCache cache;
    const std::string text = textOfLength(n);
    ASSERT_NE(cache.insert(text, kHash, expression::compileProgram(text)), nullptr) << n;
    EXPECT_NE(cache.find(text, kHash), nullptr) << n;
    EXPECT_EQ(cache.find(text.substr(0, n - 1), kHash), nullptr) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string changed = text;
      changed[at] = '#';
      EXPECT_EQ(cache.find(changed, kHash), nullptr) << "length " << n << ", byte " << at;
    }
  }
}

}  // namespace
}  // namespace rfsym::testing
