// The blank and trim rules that every text service applies first.
#include "language/characters.h"
#include "textservices/textservices.h"

namespace rfsym::textservices {

namespace {

// Trimming removes the bytes 0x00 to 0x20 only; bytes from 0x80 up stay.
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string_view trimmed(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && isTrimmed(text[first])) ++first;
  while (last > first && isTrimmed(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string unsignedCompact(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (!isBlank(c)) kept += c;
  if (!kept.empty() && (kept[0] == '+' || kept[0] == '-')) kept.erase(0, 1);
  return kept;
}

}  // namespace rfsym::textservices
