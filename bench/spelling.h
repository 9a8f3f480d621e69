// Reading corpus text the way the scanner does: number tokens, name tokens
// and calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rfsym::bench {

// The text with every built-in name (a name in front of "(") in lower case,
// as the peer engines spell their functions.
std::string peerSpelling(std::string_view text);

// Corpus text i in spelling k of kFreshSpellings: "text+0*N" with a number
// N of its own, the same value at the same cost in every spelling.  Taken in
// turn, a text comes back only after thousands of others, so an engine that
// keeps the texts it has seen reads every one afresh.
inline constexpr std::size_t kFreshSpellings = 48;
const std::string& freshSpelling(std::size_t k, std::size_t i);

// Number tokens and names that are not calls, as the scanner cuts them.
struct TokenCounts {
  int numbers = 0;
  int names = 0;
};
TokenCounts countTokens(std::string_view text);

}  // namespace rfsym::bench
