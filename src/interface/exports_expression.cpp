// calculateExpression: a host's text evaluated against one set.
#include "expression/expression.h"
#include "expression/program.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "interface/guard.h"
#include "interface/on_set.h"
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

// A developer's view: compiling asks no set and leaves the last error.
int rfsym_programText(rfsym_engine* h, const char* expression, char* buffer, int size,
                      int* needed) {
  if (!expression || !needed || size < 0 || (!buffer && size > 0)) return misuse();
  return guarded(h, [&](rfsym::Engine&) -> int {
    std::string text = rfsym::expression::programTextOf(expression);
    *needed = static_cast<int>(text.size() + 1);
    if (size > 0) {
      auto room = static_cast<std::size_t>(size) - 1;
      fillBuffer(buffer, static_cast<std::size_t>(size), std::string_view(text).substr(0, room));
    }
    return static_cast<int>(kOk);
  });
}

}  // extern "C"
