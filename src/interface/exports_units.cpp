// The five library-wide unit codes.  The set index is only selected: every
// set sees the same codes.
#include <algorithm>

#include "interface/on_set.h"
#include "rfsym.h"

using rfsym::Engine;
using namespace rfsym::interface;

extern "C" {

int rfsym_getSymbolUnit(rfsym_engine* h, int set, int* units) {
  if (!units) return misuse();
  return onSet(h, set, [units](Engine& e) {
    std::copy(e.units, e.units + rfsym::kUnitCount, units);
    return kOk;
  });
}

int rfsym_setSymbolUnit(rfsym_engine* h, int set, const int* units) {
  if (!units) return misuse();
  return onSet(h, set, [units](Engine& e) {
    std::copy(units, units + rfsym::kUnitCount, e.units);
    return kOk;
  });
}

}  // extern "C"
