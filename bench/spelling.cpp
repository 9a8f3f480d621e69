// Token-level views of corpus text.
#include "spelling.h"

#include <cstddef>
#include <string>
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

namespace {

// A token of a text: where it starts and ends.
struct Span {
  std::size_t begin = 0, end = 0;
};

// The number token, or the name token that is no call, whose middle lies
// nearest the middle of the text; false when there is none.
bool middleToken(std::string_view text, bool number, Span& found) {
  bool any = false;
  std::size_t best = 0;
  for (std::size_t i = 0; i < text.size();) {
    Span t{i, i};
    bool take = false;
    if (isDigit(text[i]) || text[i] == '.') {
      t.end = numberEnd(text, i);
      take = number;
    } else if (isLetter(text[i])) {
      t.end = nameEnd(text, i);
      take = !number && (t.end >= text.size() || text[t.end] != '(');
    } else {
      t.end = i + 1;
    }
    std::size_t mid = t.begin + t.end, whole = text.size();  // doubled, to stay whole
    std::size_t distance = mid > whole ? mid - whole : whole - mid;
    if (take && (!any || distance < best)) {
      found = t;
      best = distance;
      any = true;
    }
    i = t.end;
  }
  return any;
}

// The token as "(token+0*extra)".
std::string wrapped(std::string_view text, Span t, const std::string& extra) {
  std::string out(text.substr(0, t.begin));
  out += '(';
  out.append(text.substr(t.begin, t.end - t.begin));
  out += "+0*" + extra + ")";
  out.append(text.substr(t.end));
  return out;
}

std::string vary(Variation v, std::size_t k, std::string_view text) {
  const std::string number = std::to_string(100000 + k);
  const std::string name = corpusNames()[k % corpusNames().size()].name;
  Span t;
  switch (v) {
    case Variation::kEnd:
      break;
    case Variation::kMiddle:
      if (middleToken(text, true, t) || middleToken(text, false, t)) return wrapped(text, t, number);
      break;
    case Variation::kName:
      if (middleToken(text, false, t)) return wrapped(text, t, name);
      if (middleToken(text, true, t)) return wrapped(text, t, name);
      break;
  }
  return std::string(text) + "+0*" + number;
}

// length bytes: one-letter names and operators in turn, a name first and
// last (a two-letter one first when the length is even), and a number of
// three or five digits over operands in the middle.
std::string sized(std::size_t k, std::size_t length) {
  static const char kNames[] = "xyhwtsgfnkqabrud";
  static const char kOperators[] = "+*-";
  std::string out;
  if (length % 2 == 0) out = "er";
  for (std::size_t j = 0; out.size() < length; ++j) {
    if (!out.empty()) out += kOperators[(j + k) % 3];
    out += kNames[(j * 7 + k) % 16];
  }
  std::string digits = length < 9 ? std::to_string(100 + k) : std::to_string(10000 + 137 * k);
  std::size_t at = (length - digits.size()) / 2;
  if (at % 2 == length % 2) ++at;  // an operand starts here: even, or odd after "er"
  if (length % 2 == 0 && at < 3) at = 3;
  out.replace(at, digits.size(), digits);
  return out;
}

}  // namespace

const char* variationName(Variation v) {
  switch (v) {
    case Variation::kEnd:
      return "a value at the end";
    case Variation::kMiddle:
      return "a value in the middle";
    case Variation::kName:
      return "a name in the middle";
  }
  return "";
}

const std::string& variedSpelling(Variation v, std::size_t k, std::size_t i) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (std::size_t w = 0; w < kVariations; ++w)
      for (std::size_t s = 0; s < kFreshSpellings; ++s)
        for (const Entry& e : corpus()) all.push_back(vary(static_cast<Variation>(w), s, e.text));
    return all;
  }();
  const std::size_t n = corpus().size();
  return texts[(static_cast<std::size_t>(v) * kFreshSpellings + k % kFreshSpellings) * n + i];
}

const std::string& sizedSpelling(std::size_t k, std::size_t length) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all;
    for (std::size_t s = 0; s < kFreshSpellings; ++s)
      for (std::size_t l = kShortest; l <= kLongest; ++l) all.push_back(sized(s, l));
    return all;
  }();
  return texts[(k % kFreshSpellings) * (kLongest - kShortest + 1) + (length - kShortest)];
}

}  // namespace rfsym::bench
