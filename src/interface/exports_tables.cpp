// The tables a host or a checker asks about: the built-ins with the counts
// of arguments their calls are meant to have, and the frequencies a set's
// frequency table spans.
#include <string>

#include "engine/codes.h"
#include "expression/evaluator.h"
#include "frequency/frequency.h"
#include "interface/guard.h"
#include "interface/on_set.h"
#include "rfsym.h"

using rfsym::Engine;
using namespace rfsym::interface;
namespace expression = rfsym::expression;

extern "C" {

int rfsym_builtinCount(void) { return static_cast<int>(expression::builtinCount()); }

int rfsym_builtinInfo(int index, rfsym_builtin_info* info) {
  if (!info) return kMisuse;
  if (index < 0 || static_cast<std::size_t>(index) >= expression::builtinCount()) return kNoSymbol;
  expression::BuiltinArguments b = expression::builtinAt(static_cast<std::size_t>(index));
  info->name = b.name.data();
  info->minArguments = b.least;
  info->maxArguments = b.most;
  return kOk;
}

int rfsym_freqTableRange(rfsym_engine* h, int set, int table, double* first, double* last) {
  if (!first || !last) return misuse();
  return onSet(h, set, [&](Engine& e) -> int {
    double from = 0.0, to = 0.0;
    e.error.diag.clear();
    int code = rfsym::frequency::tableRange(e, table, from, to);
    if (code == 0) {
      *first = from;
      *last = to;
      return kOk;
    }
    e.error.set(kFreqBase + code);
    e.error.diag.clean = false;
    e.error.diag.file = table >= 0 ? rfsym::frequency::freqFileName(e, table) : std::string();
    return kFailed;
  });
}

}  // extern "C"
