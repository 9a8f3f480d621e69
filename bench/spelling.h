// Reading corpus text the way the scanner does: number tokens, name tokens
// and calls.
#pragma once

#include <string>
#include <string_view>

namespace rfsym::bench {

// The text with every built-in name (a name in front of "(") in lower case,
// as the peer engines spell their functions.
std::string peerSpelling(std::string_view text);

// Number tokens and names that are not calls, as the scanner cuts them.
struct TokenCounts {
  int numbers = 0;
  int names = 0;
};
TokenCounts countTokens(std::string_view text);

}  // namespace rfsym::bench
