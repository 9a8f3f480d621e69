// The blank and trim rules that every text service applies first.
#include "language/characters.h"
#include "language/names.h"
#include "textservices/textservices.h"

namespace rfsym::textservices {

std::string_view trimmed(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && isTrimmedByte(text[first])) ++first;
  while (last > first && isTrimmedByte(text[last - 1])) --last;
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
