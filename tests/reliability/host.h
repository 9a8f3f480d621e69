// The last error as a host reads it: code and message through the export,
// which clears it.
#pragma once

#include <string>

#include "rfsym.h"

namespace rfsym::testing {

struct LastError {
  int code = 0;
  std::string message;
};

inline LastError takeLastError() {
  char buffer[512];
  LastError e;
  e.code = getLastErrorMsg(buffer, static_cast<int>(sizeof buffer));
  e.message = buffer;
  return e;
}

}  // namespace rfsym::testing
