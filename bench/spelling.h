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

// Where a fresh spelling differs from the corpus text, as hosts vary the
// texts they hand over: a value written in at the end, a value written in
// the middle, a name written in the middle.  Each keeps the text's value.
enum class Variation { kEnd, kMiddle, kName };
inline constexpr std::size_t kVariations = 3;
const char* variationName(Variation v);

// Corpus text i in spelling k of variation v, one of kFreshSpellings:
//   kEnd     "text+0*N"
//   kMiddle  the number nearest the middle, X, as "(X+0*N)" (a name where
//            the text has no number)
//   kName    the name nearest the middle, a, as "(a+0*b)" with a corpus
//            name b of the spelling's own (a number where it has no name)
// with a number N of its own, the same value at the same cost in every
// spelling.  Taken in turn, a text comes back only after thousands of
// others, so an engine that keeps the texts it has seen reads every one
// afresh.
inline constexpr std::size_t kFreshSpellings = 48;
const std::string& variedSpelling(Variation v, std::size_t k, std::size_t i);

// Spelling k of the one-shot passes: the variations in turn.
inline const std::string& freshSpelling(std::size_t k, std::size_t i) {
  return variedSpelling(static_cast<Variation>(k % kVariations), k, i);
}

// Texts of every length from kShortest to kLongest bytes, in spelling k of
// kFreshSpellings: one-letter corpus names joined by operators, with a
// number of the spelling's own in the middle ("x+104" at 5 bytes).  Their
// values are not the corpus's.
inline constexpr std::size_t kShortest = 5, kLongest = 200;
const std::string& sizedSpelling(std::size_t k, std::size_t length);

// Number tokens and names that are not calls, as the scanner cuts them.
struct TokenCounts {
  int numbers = 0;
  int names = 0;
};
TokenCounts countTokens(std::string_view text);

}  // namespace rfsym::bench
