// The recalculation of what changed: the dependants of changed definitions.
#include "interface/guard.h"
#include "interface/on_set.h"
#include "rfsym.h"
#include "symbols/dependencies.h"

using rfsym::Engine;
using namespace rfsym::interface;

int rfsym_recalculateChanged(rfsym_engine* h, int set, int* evaluated) {
  if (evaluated) *evaluated = 0;
  return onSetChanging(h, set, [evaluated](Engine& e) {
    rfsym::symbols::recalculateChanged(e, evaluated);
    return kOk;
  });
}
