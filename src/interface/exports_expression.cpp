// calculateExpression: a host's text evaluated against one set.
#include "expression/expression.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "interface/guard.h"
#include "engine/set_table.h"
#include "rfsym.h"

using namespace rfsym::interface;

extern "C" {

// The blank test comes before the set is selected and writes only the code
// (and clears what an earlier failure left).
int rfsym_calculateExpression(rfsym_engine* h, int set, const char* expression, double* result) {
  return guarded(h, [&](rfsym::Engine& e) -> int {
    if (rfsym::expression::isBlankText(expression)) return rfsym::engine::refuseBlank(e);
    if (!result) return misuse();
    if (!selectSet(e, set)) return kBadSet;
    return rfsym::expression::calculateText(e, expression, result);
  });
}

}  // extern "C"
