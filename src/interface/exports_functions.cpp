// Functions a host registers on an engine, the libraries it may switch on,
// and the default engine's handle for hosts of the plain exports.
#include <string_view>

#include "engine/codes.h"
#include "engine/engine.h"
#include "expression/evaluator.h"
#include "expression/program_builder.h"
#include "expression/host_functions.h"
#include "symbols/symbols.h"
#include "interface/guard.h"
#include "interface/on_set.h"
#include "rfdata/function_library.h"
#include "rfsym.h"

using namespace rfsym::interface;
using rfsym::Engine;
namespace expression = rfsym::expression;

namespace {

constexpr int kKnownFlags = RFSYM_FUNCTION_PURE;

// A library row called through the host's own path: its reason becomes the
// failure's message.
int callLibraryRow(void* user, const double* args, int count, double* result) {
  const auto* row = static_cast<const rfsym::rfdata::LibraryFunction*>(user);
  const char* reason = nullptr;
  int status = row->call(args, count, result, &reason);
  if (status != 0) expression::setFunctionMessage(reason ? reason : "the function failed");
  return status;
}

// Checks a name for a registration: 1 with 24 or 37 when it cannot be one.
int refusedName(Engine& e, std::string_view name) {
  if (!expression::validFunctionName(name)) {
    e.error.set(kNameError);
    return kFailed;
  }
  if (expression::builtinCode(name) != expression::kUnknownBuiltin) {
    e.error.set(kBuiltinName);
    return kFailed;
  }
  return kOk;
}

}  // namespace

extern "C" {

rfsym_engine* rfsym_defaultEngine(void) { return defaultHandle(); }

int rfsym_defineFunction(rfsym_engine* engine, const char* name, int minArguments,
                         int maxArguments, rfsym_function function, void* user, int flags) {
  if (!name || !function || minArguments < 0 || maxArguments < minArguments ||
      maxArguments > rfsym::kMaxExtraArguments + 1 || (minArguments == 0 && maxArguments != 0) ||
      (flags & ~kKnownFlags) != 0)
    return misuse();
  return guarded(engine, [&](Engine& e) -> int {
    if (refusedDuringEvaluation(e)) return kFailed;
    std::string_view n(name);
    if (int refused = refusedName(e, n)) return refused;
    e.functions.define(n, minArguments, maxArguments, function, user, flags);
    rfsym::symbols::forgetFunctionPrograms(e);
    return kOk;
  });
}

int rfsym_removeFunction(rfsym_engine* engine, const char* name) {
  if (!name) return misuse();
  return guarded(engine, [&](Engine& e) -> int {
    if (refusedDuringEvaluation(e)) return kFailed;
    if (!e.functions.remove(name)) return kNo;
    rfsym::symbols::forgetFunctionPrograms(e);
    return kOk;
  });
}

void rfsym_functionError(const char* message) { expression::setFunctionMessage(message); }

int rfsym_useFunctions(rfsym_engine* engine, const char* library) {
  if (!library) return misuse();
  return guarded(engine, [&](Engine& e) -> int {
    if (refusedDuringEvaluation(e)) return kFailed;
    const rfsym::rfdata::FunctionLibrary* l = rfsym::rfdata::findFunctionLibrary(library);
    if (!l) return kNo;
    for (std::size_t i = 0; i < l->count; ++i) {
      const rfsym::rfdata::LibraryFunction& row = l->rows[i];
      e.functions.define(row.name, row.minArgs, row.maxArgs, callLibraryRow,
                         const_cast<rfsym::rfdata::LibraryFunction*>(&row), RFSYM_FUNCTION_PURE);
    }
    rfsym::symbols::forgetFunctionPrograms(e);
    return kOk;
  });
}

int rfsym_functionInfo(rfsym_engine* engine, const char* name, rfsym_builtin_info* info) {
  if (!name || !info) return misuse();
  return guarded(engine, [&](Engine& e) -> int {
    const expression::HostFunction* f = e.functions.find(name);
    if (!f) return kNoSymbol;
    info->name = f->name.c_str();
    info->minArguments = f->least;
    info->maxArguments = f->most;
    return kOk;
  });
}

}  // extern "C"
