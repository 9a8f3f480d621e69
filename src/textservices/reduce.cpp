// The reduction of an expression to its first token.
#include <string>
#include <string_view>

#include "language/scanner.h"
#include "textservices/textservices.h"

namespace rfsym::textservices {

// record -> "|" rest "|" token "| " kind; a leading sign is not reported.
std::string reduceRecord(std::string_view expression) {
  std::string text = unsignedCompact(expression);
  Token token;
  std::size_t end = scanToken(text, 0, token);
  std::string_view rest = std::string_view(text).substr(end);
  char kind = !rest.empty() ? '2' : token.number ? '0' : '1';
  std::string record = "|";
  record.append(rest);
  record += '|';
  record += tokenText(token);
  record += "| ";
  record += kind;
  return record;
}

}  // namespace rfsym::textservices
