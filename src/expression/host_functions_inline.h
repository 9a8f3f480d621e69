// A compiled program's call of a host function, the common case written
// where the program runs, so that the call into the host is the only call
// it makes.  Whatever is not the common case (a removed row, a call nested
// too deeply, a text read again with frequencies or calls to set aside, a
// failure, a result the run may need again) goes out of line, to
// runHostFunction and its helpers.
#pragma once

#include <cstdint>
#include <exception>

#include "engine/engine.h"
#include "engine/set_table.h"
#include "expression/host_functions.h"
#include "language/builtins.h"
#include "language/limits.h"

namespace rfsym::expression {

// The out-of-line ends of callHostFunction: the failure of f, by its
// status or by an exception (its message, null when it gave none), each
// answering false; and a result kept for the interpreter.
[[gnu::cold, gnu::noinline]] bool hostFunctionFailed(Engine& e, const HostFunction& f);
[[gnu::cold, gnu::noinline]] bool hostFunctionThrew(Engine& e, const HostFunction& f,
                                                    const char* message);
[[gnu::cold, gnu::noinline]] void keepHostResult(Engine& e, double value);

// As runHostFunction, which it hands what is not the common case.
[[gnu::always_inline]] inline bool callHostFunction(Engine& e, std::uint16_t code, double a,
                                                    const double* ext, int n, bool record,
                                                    double& value) {
  const HostFunction& f = e.functions.row(code - kBuiltinNames.size() - 1);
  if (!f.live() || e.callbackDepth >= kMaxCallbackDepth ||
      (e.heard.count | e.heard.failure) != 0 || e.functionCalls.replaying) [[unlikely]]
    return runHostFunction(e, code, a, ext, n, record, value);
  // One argument is handed over where it is; more are copied together.
  double more[kMaxExtraArguments + 1];
  const double* args = &a;
  if (n > 0) {
    more[0] = a;
    for (int i = 0; i < n; ++i) more[i + 1] = ext[i];
    args = more;
  }
  // The guard: inside a callback, the exports that change or release a
  // set answer 27; the recalculation is set aside and the selection put
  // back after it (see FunctionScope, of which this is the common case).
  const engine::Selection selection{e.sets.current, e.sets.working};
  const symbols::Recalculation* const recalculation = e.recalculation;
  ++e.callbackDepth;
  e.recalculation = nullptr;
  auto putBack = [&] {
    e.recalculation = recalculation;
    --e.callbackDepth;
    e.sets.current = selection.current;  // as restoreSelection does, inline
    e.sets.working = selection.working;
  };
  // The callback writes value in place: on a failure the run gives up, and
  // what it wrote is not read.
  int status = 0;
  try {
    status = f.callback(f.user, args, f.most == 0 ? 0 : 1 + n, &value);
  } catch (const std::exception& x) {
    putBack();
    return hostFunctionThrew(e, f, x.what());
  } catch (...) {
    putBack();
    return hostFunctionThrew(e, f, nullptr);
  }
  putBack();
  if (status != 0) [[unlikely]]
    return hostFunctionFailed(e, f);
  if (record) [[unlikely]]
    keepHostResult(e, value);
  return true;
}

}  // namespace rfsym::expression
