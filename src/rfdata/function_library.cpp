#include "rfdata/function_library.h"

#include <cmath>

namespace rfsym::rfdata {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

int sqr(const double* a, int, double* r, const char**) {
  *r = a[0] * a[0];
  return 0;
}

int db20(const double* a, int, double* r, const char** reason) {
  if (!(a[0] > 0)) {
    *reason = "v must be > 0";
    return 1;
  }
  *r = 20 * std::log10(a[0]);
  return 0;
}

constexpr LibraryFunction kRf[] = {
    {"SQR", 1, 1, sqr, "SQR(x): x squared"},
    {"DB20", 1, 1, db20, "DB20(v): 20 log10(v), a field ratio in dB"},
};

constexpr FunctionLibrary kLibraries[] = {
    {"rf", kRf, sizeof kRf / sizeof kRf[0]},
};

}  // namespace

const FunctionLibrary* findFunctionLibrary(std::string_view name) {
  for (const FunctionLibrary& l : kLibraries)
    if (sameName(l.name, name)) return &l;
  return nullptr;
}

const FunctionLibrary* libraryOfFunction(std::string_view name) {
  for (const FunctionLibrary& l : kLibraries)
    for (std::size_t i = 0; i < l.count; ++i)
      if (sameName(l.rows[i].name, name)) return &l;
  return nullptr;
}

}  // namespace rfsym::rfdata
