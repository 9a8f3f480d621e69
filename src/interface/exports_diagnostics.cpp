// Diagnostics of an engine's last failure or warning: where in the text it
// arose, why, which symbol and which table file.  They only read what the
// failure left; a success path never writes them.
#include <string>

#include "engine/codes.h"
#include "language/limits.h"
#include "interface/guard.h"
#include "interface/on_set.h"
#include "rfdata/function_library.h"
#include "rfsym.h"

using namespace rfsym::interface;

namespace {

// A text the engine holds copied into the caller's buffer: cut to fit, zero
// terminated, the rest of the buffer zeroed.
int copyOut(rfsym_engine* h, char* buffer, int size, const std::string& (*pick)(rfsym::Engine&)) {
  if (!buffer || size <= 0) return misuse();
  return guarded(h, [&](rfsym::Engine& e) {
    const std::string& text = pick(e);
    auto room = static_cast<std::size_t>(size) - 1;
    fillBuffer(buffer, static_cast<std::size_t>(size), std::string_view(text).substr(0, room));
    return static_cast<int>(kOk);
  });
}

}  // namespace

extern "C" {

int rfsym_errorPosition(rfsym_engine* h, int* offset) {
  if (!offset) return misuse();
  return guarded(h, [&](rfsym::Engine& e) {
    *offset = e.error.diag.offset;
    return static_cast<int>(kOk);
  });
}

int rfsym_errorReason(rfsym_engine* h, int code, char* buffer, int size) {
  if (!buffer || size <= 0) return misuse();
  return guarded(h, [&](rfsym::Engine& e) {
    std::string reason = reasonText(code);
    const std::string& function = e.error.diag.function;
    if (code == kUnknownFunction && !function.empty()) {
      reason = "unknown function " + function + ", taken as 0";
      if (const rfsym::rfdata::FunctionLibrary* l = rfsym::rfdata::libraryOfFunction(function))
        reason += "; " + function + " is in the " + std::string(l->name) + " function library";
    }
    if (code == kFunctionFailed && !function.empty()) reason = e.error.diag.functionReason;
    if (code == kNotWritten || code == kNotReplaced) reason = e.error.diag.saveReason;
    auto room = static_cast<std::size_t>(size) - 1;
    fillBuffer(buffer, static_cast<std::size_t>(size), std::string_view(reason).substr(0, room));
    return static_cast<int>(kOk);
  });
}

int rfsym_errorSymbol(rfsym_engine* h, char* buffer, int size) {
  return copyOut(h, buffer, size, [](rfsym::Engine& e) -> const std::string& { return e.error.diag.symbol; });
}

int rfsym_warningFile(rfsym_engine* h, char* buffer, int size) {
  return copyOut(h, buffer, size, [](rfsym::Engine& e) -> const std::string& { return e.error.diag.file; });
}

int rfsym_codeMessage(int code, const char* name, char* buffer, int size) {
  if (!buffer || size <= 0) return misuse();
  char composed[rfsym::kMessageLength + 1];
  composeMessage(code, name, composed, sizeof composed);
  auto room = static_cast<std::size_t>(size) - 1;
  fillBuffer(buffer, static_cast<std::size_t>(size), std::string_view(composed).substr(0, room));
  return static_cast<int>(kOk);
}

}  // extern "C"
