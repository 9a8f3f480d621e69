// Libraries of functions a host may switch on for an engine ("rf": the
// hyperbolic and rounding functions, dB conversions, special functions and
// the transmission-line and waveguide formulas).  The rows are plain data:
// the engine registers each row of a library it is asked for through the
// same path as a function a host registers itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace rfsym::rfdata {

struct LibraryFunction {
  std::string_view name;  // upper case, a valid symbol name
  int minArgs;
  int maxArgs;
  // 0 with *result set; non-zero on failure, with *reason set to a text of
  // static storage that names the argument at fault ("w must be > 0").
  int (*call)(const double* args, int count, double* result, const char** reason);
  std::string_view doc;  // one line: the arguments and what it gives
};

struct FunctionLibrary {
  std::string_view name;  // "rf"
  const LibraryFunction* rows;
  std::size_t count;
};

// The library of that name (matched without regard to case), or nullptr.
const FunctionLibrary* findFunctionLibrary(std::string_view name);
// The library a function of that name (upper or lower case) belongs to, or
// nullptr: for the hint "MSZ0 is in the rf function library".
const FunctionLibrary* libraryOfFunction(std::string_view name);

}  // namespace rfsym::rfdata
