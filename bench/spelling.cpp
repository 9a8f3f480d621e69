// Token-level views of corpus text.
#include "spelling.h"

#include <cstddef>
#include <vector>

#include "corpus.h"

namespace rfsym::bench {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A point belongs to a name only after its first letter; both callers test for a letter before
// they call nameEnd.
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '.'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The end of the number token that starts at i: digits and points, then an
// optional exponent.
std::size_t numberEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && (isDigit(s[i]) || s[i] == '.')) ++i;
  // The exponent letter belongs to the number: "1e5" is one token, not the number 1 and the name
  // e5.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  return i;
}

std::size_t nameEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && isNameChar(s[i])) ++i;
  return i;
}

}  // namespace

// Numbers are stepped over whole, so an exponent's "E" keeps its case. Lowering never changes the
// length, so the positions stay valid while out is edited.
std::string peerSpelling(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    if (isDigit(out[i]) || out[i] == '.') {
      i = numberEnd(out, i);
    } else if (isLetter(out[i])) {
      std::size_t end = nameEnd(out, i);
      // Only a "(" directly after the name makes it a call: "MAX(A1,2)" becomes "max(A1,2)".
      bool call = end < out.size() && out[end] == '(';
      for (; call && i < end; ++i) out[i] = lower(out[i]);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

TokenCounts countTokens(std::string_view text) {
  TokenCounts counts;
  for (std::size_t i = 0; i < text.size();) {
    if (isDigit(text[i]) || text[i] == '.') {
      ++counts.numbers;
      i = numberEnd(text, i);
    } else if (isLetter(text[i])) {
      std::size_t end = nameEnd(text, i);
      // A name that ends the text has no character after it, so the length is tested before
      // text[end] is read.
      if (end >= text.size() || text[end] != '(') ++counts.names;
      i = end;
    } else {
      ++i;
    }
  }
  return counts;
}

CorpusShape corpusShape() {
  CorpusShape shape;
  for (const Entry& entry : corpus()) {
    std::string_view text(entry.text);
    TokenCounts counts = countTokens(text);
    shape.bytes += static_cast<double>(text.size());
    shape.numbers += counts.numbers;
    shape.names += counts.names;
    ++shape.expressions;
  }
  // An empty corpus divides by 1 and leaves the averages at zero.
  double n = shape.expressions ? static_cast<double>(shape.expressions) : 1.0;
  shape.bytes /= n;
  shape.numbers /= n;
  shape.names /= n;
  return shape;
}

const std::string& freshSpelling(std::size_t k, std::size_t i) {
  // Built once, at the first call, and not changed afterwards, so the returned references stay
  // valid. The numbers 100000 to 100047 all have six digits, which keeps the spellings of a text
  // equally long.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (std::size_t s = 0; s < kFreshSpellings; ++s)
      for (const Entry& e : corpus())
        all.push_back(std::string(e.text) + "+0*" + std::to_string(100000 + s));
    return all;
  }();
  // The texts of one spelling lie together. With 10 corpus texts, k = 49 and i = 3 give 1 * 10 + 3
  // = 13. i must be below the corpus size.
  return texts[(k % kFreshSpellings) * corpus().size() + i];
}

}  // namespace rfsym::bench
