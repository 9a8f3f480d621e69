// The library-wide error register: the last error and the name that the
// messages of codes 7 and 17 quote.
#pragma once

#include <cstring>
#include <string_view>

#include "engine/limits.h"

namespace rfsym::engine {

struct ErrorState {
  int last = 0;
  char name[kMaxNameLength + 1] = {};  // always zero-terminated, never cleared

  void set(int code) { last = code; }

  // Keeps at most the first 511 characters of the name.
  void recordName(std::string_view n) {
    std::size_t len = n.size() < kMaxNameLength ? n.size() : kMaxNameLength;
    if (len) std::memcpy(name, n.data(), len);  // an empty view may hold no pointer
    name[len] = '\0';
  }
};

}  // namespace rfsym::engine
