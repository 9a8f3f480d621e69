#include "names/names.h"

#include <algorithm>

#include "text/text.h"

namespace rfsym::tool {

namespace {

constexpr std::string_view kDelimiters = "+-*/^(),";

bool isDelimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }
bool isHighByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool isDigitOrDot(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The end of the number token that begins at i: digits and dots, then an
// exponent with its sign and digits, as the scanner takes them.
std::size_t numberEnd(const std::string& e, std::size_t i) {
  while (i < e.size() && isDigitOrDot(e[i])) ++i;
  if (i < e.size() && (e[i] == 'e' || e[i] == 'E')) {
    ++i;
    if (i < e.size() && (e[i] == '+' || e[i] == '-')) ++i;
    while (i < e.size() && e[i] >= '0' && e[i] <= '9') ++i;
  }
  return i;
}

std::vector<NameUse> scanUses(const std::string& e, const std::vector<int>& columns) {
  std::vector<NameUse> uses;
  for (std::size_t i = 0; i < e.size();) {
    if (isDelimiter(e[i])) {
      ++i;
    } else if (isDigitOrDot(e[i])) {
      i = numberEnd(e, i);
    } else {
      std::size_t start = i;
      while (i < e.size() && !isDelimiter(e[i])) ++i;
      bool call = i < e.size() && e[i] == '(';
      uses.push_back({e.substr(start, i - start), columns[start], call, start});
    }
  }
  return uses;
}

// The word around the byte at i, bounded by blanks below 0x80 and delimiters.
std::string wordAround(std::string_view line, std::size_t i) {
  auto bounds = [](char c) { return (!isHighByte(c) && isBlank(c)) || isDelimiter(c) || c == '=' || c == ';'; };
  std::size_t begin = i, end = i;
  while (begin > 0 && !bounds(line[begin - 1])) --begin;
  while (end < line.size() && !bounds(line[end])) ++end;
  return std::string(line.substr(begin, end - begin));
}

}  // namespace

DefinitionText readDefinitionText(std::string_view line) {
  DefinitionText d;
  std::size_t cut = std::min(line.find(';'), line.size());
  std::string bare;
  std::vector<int> columns;
  for (std::size_t i = 0; i < cut; ++i) {
    if (isHighByte(line[i]) && d.highByteColumn == 0) {
      d.highByteColumn = static_cast<int>(i) + 1;
      d.highByteWord = wordAround(line, i);
    }
    if (isBlank(line[i])) continue;
    bare.push_back(line[i]);
    columns.push_back(static_cast<int>(i) + 1);
  }
  std::size_t eq = bare.find('=');
  if (eq == std::string::npos) return d;
  d.name = bare.substr(0, eq);
  d.nameColumn = columns.empty() ? 1 : columns[0];
  d.expression = bare.substr(eq + 1);
  d.columns.assign(columns.begin() + static_cast<std::ptrdiff_t>(eq) + 1, columns.end());
  d.uses = scanUses(d.expression, d.columns);
  return d;
}

}  // namespace rfsym::tool
