// The library-wide error register: the last error and the name that the
// messages of codes 7 and 17 quote.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "language/limits.h"

namespace rfsym::engine {

// Where and on what the last failure or warning arose.  Written only on the
// way out of a failure or a warning, and cleared when a host's text or a
// recalculation starts, so that a success costs next to nothing.
struct Diagnostics {
  const char* where = nullptr;  // the byte being read when it arose; valid during the call only
  int offset = -1;              // where, as an offset into the text it belongs to; -1: not known
  bool inStored = false;        // offset is into the stored expression of symbol
  std::string symbol;           // the symbol that failed, or that raised the warning
  std::string file;             // the table file a failing FREQTAB tried
  std::string function;         // the unknown function of a code 20, the failed one of a 36
  std::string functionReason;   // why the function of a code 36 failed
  std::string saveReason;       // why the last save failed (codes 25 and 28), from the system
  // A level whose fold failed: the operator ("/" or "^") and which of the
  // level's operators of that kind it was, counted from 1, for the parser
  // to find in the text.  0: none pending.
  char failedMark = 0;
  int failedCount = 0;
  bool clean = true;  // nothing written since the last clear: clearing costs one test

  void clear() {
    if (clean) return;
    clean = true;
    where = nullptr;
    failedMark = 0;
    offset = -1;
    inStored = false;
    symbol.clear();
    file.clear();
    function.clear();
    functionReason.clear();
    saveReason.clear();
  }
};

struct ErrorState {
  int last = 0;
  char name[kMaxNameLength + 1] = {};  // always zero-terminated, never cleared
  Diagnostics diag;

  void set(int code) { last = code; }

  // Keeps at most the first kMaxNameLength characters of the name.
  void recordName(std::string_view n) {
    std::size_t len = n.size() < kMaxNameLength ? n.size() : kMaxNameLength;
    if (len) std::memcpy(name, n.data(), len);  // an empty view may hold no pointer
    name[len] = '\0';
  }
};

}  // namespace rfsym::engine
