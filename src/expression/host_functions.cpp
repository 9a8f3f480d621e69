// Host functions: the table, the calls of the engine's evaluations into
// the host, and what a registration change does to the programs kept.
#include "expression/host_functions.h"
#include "expression/host_functions_inline.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "language/characters.h"
#include "engine/codes.h"
#include "engine/diagnostics.h"
#include "engine/engine.h"
#include "language/limits.h"
#include "engine/set_table.h"
#include "language/builtins.h"
#include "expression/evaluator.h"
#include "expression/program_builder.h"

namespace rfsym::expression {

namespace {

// The upper-cased name's hash: a row is compared by it before its name.
std::uint64_t keyOf(std::string_view name) {
  std::uint64_t h = 0xCBF29CE484222325u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(upperCase(c))) * 0x100000001B3u;
  return h;
}

bool sameUpper(const std::string& upper, std::string_view name) {
  if (upper.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (upper[i] != upperCase(name[i])) return false;
  return true;
}

// The message the running callback gave, on its thread.
struct ThreadMessage {
  std::string text;
  bool set = false;
};
thread_local ThreadMessage tMessage;

// The callback's message, taken (and so cleared for the next failure), or
// what is said when it gave none.
std::string takeMessage(const char* otherwise) {
  if (!tMessage.set) return otherwise;
  tMessage.set = false;
  std::string m;
  m.swap(tMessage.text);
  return m;
}

// While a host function runs, the engine is inside a callback: the exports
// that change or release a set answer 27, as in the frequency callback; the
// evaluation's recalculation is set aside, and the selection put back after
// it, so that an evaluation the function starts sees its set whole.  The
// heard frequencies and replayed calls of a text read again after its
// program gave up belong to that text and are set aside too (see
// callAside): most calls have none, and their guard is these few words.
// (The recording of a compiled run needs no setting aside: only a compiled
// run that calls host functions writes it, and each such run sets its own.)
class FunctionScope {
 public:
  explicit FunctionScope(Engine& e)
      : e_(e), selection_{e.sets.current, e.sets.working}, recalculation_(e.recalculation) {
    ++e_.callbackDepth;
    e_.recalculation = nullptr;
  }
  ~FunctionScope() {
    e_.recalculation = recalculation_;
    --e_.callbackDepth;
    e_.sets.current = selection_.current;  // as restoreSelection does, inline
    e_.sets.working = selection_.working;
  }
  FunctionScope(const FunctionScope&) = delete;
  FunctionScope& operator=(const FunctionScope&) = delete;

 private:
  Engine& e_;
  engine::Selection selection_;
  const symbols::Recalculation* recalculation_;
};

// Why a call went wrong; a call that went right costs one test.
enum class Fault : std::uint8_t { kNone, kCount, kDepth, kFailed, kThrew };

// The arguments a call of f with n more arguments hands over.
int countOf(const HostFunction& f, int n) { return f.most == 0 ? 0 : 1 + n; }

// Whether f takes the count a call with n more arguments hands over.
bool countFits(const HostFunction& f, int n) {
  const int count = countOf(f, n);
  return count >= f.least && count <= f.most;
}

// The call itself, inside the guard.  An exception never leaves it: its
// text waits as the thread's message, as a callback's own would.
[[gnu::always_inline]] inline Fault invoke(Engine& e, const HostFunction& f, const double* args,
                                           int count, double& result) {
  FunctionScope scope(e);
  try {
    return f.callback(f.user, args, count, &result) == 0 ? Fault::kNone : Fault::kFailed;
  } catch (const std::exception& x) {
    setFunctionMessage(x.what());
  } catch (...) {
    setFunctionMessage("the function threw an exception");
  }
  return Fault::kThrew;
}

// A call too deep, or one made while a text is read again with heard
// frequencies or replayed calls, which are set aside around it.
[[gnu::cold, gnu::noinline]] Fault callAside(Engine& e, const HostFunction& f, const double* args,
                                             int count, double& result) {
  if (e.callbackDepth >= kMaxCallbackDepth) return Fault::kDepth;
  const engine::HeardFrequencies heard = e.heard;
  ReplayedCalls* const replaying = e.functionCalls.replaying;
  e.heard = {};
  e.functionCalls.replaying = nullptr;
  Fault fault = invoke(e, f, args, count, result);
  e.heard = heard;
  e.functionCalls.replaying = replaying;
  return fault;
}

// One call into the host, its count checked: kNone with value set.  What
// is not the common case costs one test on the way in and one on the way
// out.
[[gnu::always_inline]] inline Fault callChecked(Engine& e, const HostFunction& f, double a,
                                                const double* ext, int n, double& value) {
  // One argument is handed over where it is; more are copied together.
  double more[kMaxExtraArguments + 1];
  const double* args = &a;
  if (n > 0) {
    more[0] = a;
    for (int i = 0; i < n; ++i) more[i + 1] = ext[i];
    args = more;
  }
  double result = 0.0;
  const bool aside = e.callbackDepth >= kMaxCallbackDepth ||
                     (e.heard.count | e.heard.failure) != 0 || e.functionCalls.replaying;
  Fault fault = aside ? callAside(e, f, args, countOf(f, n), result)
                      : invoke(e, f, args, countOf(f, n), result);
  if (fault != Fault::kNone) [[unlikely]]
    return fault;
  value = result;
  return Fault::kNone;
}

// The interpreter's call: the count is checked here, since a text read
// again may call with any count.
Fault callHost(Engine& e, const HostFunction& f, double a, const double* ext, int n,
               double& value) {
  if (!countFits(f, n)) return Fault::kCount;
  return callChecked(e, f, a, ext, n, value);
}

// The reason of a call that went wrong.  Out of line: a call that went
// right never comes here.
[[gnu::cold, gnu::noinline]] std::string reasonOf(const HostFunction& f, Fault fault, int n) {
  char text[96];
  int count = countOf(f, n);
  switch (fault) {
    case Fault::kCount:
      if (f.least == f.most)
        std::snprintf(text, sizeof text, "takes %d argument%s, %d given", f.least,
                      f.least == 1 ? "" : "s", count);
      else
        std::snprintf(text, sizeof text, "takes %d to %d arguments, %d given", f.least, f.most,
                      count);
      return text;
    case Fault::kDepth: return "called inside itself too deeply";
    case Fault::kThrew: return takeMessage("the function threw an exception");
    case Fault::kFailed:
    case Fault::kNone: break;
  }
  return takeMessage("the function failed");
}

// The failure of f, written into the last error: code 36 naming f, with
// the reason beside it.
void recordFailure(Engine& e, const HostFunction& f, std::string reason) {
  e.error.set(engine::kFunctionFailed);
  e.error.recordName(f.name);
  e.error.diag.clean = false;
  e.error.diag.function = f.name;
  e.error.diag.functionReason = std::move(reason);
}

}  // namespace

int HostFunctions::rowFor(std::string_view name) const {
  std::uint64_t key = keyOf(name);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->key == key && sameUpper(rows_[i]->name, name)) return static_cast<int>(i);
  return -1;
}

int HostFunctions::slotOf(std::string_view name) const {
  int slot = rowFor(name);
  return slot >= 0 && rows_[static_cast<std::size_t>(slot)]->live() ? slot : -1;
}

void HostFunctions::define(std::string_view name, int least, int most, rfsym_function callback,
                           void* user, int flags) {
  int slot = rowFor(name);
  if (slot < 0) {
    auto row = std::make_unique<HostFunction>();
    row->name.reserve(name.size());
    for (char c : name) row->name.push_back(upperCase(c));
    row->key = keyOf(name);
    rows_.push_back(std::move(row));
    slot = static_cast<int>(rows_.size() - 1);
  }
  HostFunction& row = *rows_[static_cast<std::size_t>(slot)];
  if (!row.live()) ++live_;
  row.least = least;
  row.most = most;
  row.callback = callback;
  row.user = user;
  row.flags = flags;
}

bool HostFunctions::remove(std::string_view name) {
  int slot = slotOf(name);
  if (slot < 0) return false;
  HostFunction& row = *rows_[static_cast<std::size_t>(slot)];
  row.callback = nullptr;
  row.user = nullptr;
  --live_;
  return true;
}

static_assert(kUnknownBuiltin == 0xFFFF, "isHostFunctionCode names the unknown function's code");

std::uint16_t hostFunctionCode(std::size_t slot) {
  std::size_t code = kBuiltinNames.size() + 1 + slot;
  return code < kUnknownBuiltin ? static_cast<std::uint16_t>(code) : kUnknownBuiltin;
}

std::uint16_t callCode(std::string_view name, const HostFunctions* functions) {
  std::uint16_t code = builtinCode(name);
  if (code != kUnknownBuiltin || !functions) return code;
  int slot = functions->slotOf(name);
  return slot < 0 ? kUnknownBuiltin : hostFunctionCode(static_cast<std::size_t>(slot));
}

bool allowsEmptyCall(std::string_view name, const HostFunctions* functions) {
  if (allowsEmptyCall(name)) return true;
  const HostFunction* f = functions ? functions->find(name) : nullptr;
  return f && f->least == 0;
}

bool takesCount(const HostFunctions& functions, std::uint16_t code, int n) {
  if (!isHostFunctionCode(code)) return false;
  const std::size_t slot = code - kBuiltinNames.size() - 1;
  if (slot >= functions.rowCount()) return false;
  const HostFunction& f = functions.row(slot);
  return f.live() && countFits(f, n);
}

namespace {

// A compiled call's result, for the interpreter that may read its text
// again.
[[gnu::cold, gnu::noinline]] void keepResult(ReplayedCalls* record, double value) {
  if (record && record->count < kMaxReplayed) record->values[record->count++] = value;
}

// A compiled call that went wrong.  The interpreter that reads the text
// again meets this call after the recorded ones and fails there, without
// calling the host again.
[[gnu::cold, gnu::noinline]] bool compiledCallFailed(Engine& e, const HostFunction& f,
                                                     Fault fault, int n) {
  recordFailure(e, f, reasonOf(f, fault, n));
  ReplayedCalls* record = e.functionCalls.recording;
  if (record && record->count < kMaxReplayed) record->failed = true;
  return false;
}

}  // namespace

bool hostFunctionFailed(Engine& e, const HostFunction& f) {
  return compiledCallFailed(e, f, Fault::kFailed, 0);
}

bool hostFunctionThrew(Engine& e, const HostFunction& f, const char* message) {
  setFunctionMessage(message ? message : "the function threw an exception");
  return compiledCallFailed(e, f, Fault::kThrew, 0);
}

void keepHostResult(Engine& e, double value) { keepResult(e.functionCalls.recording, value); }

bool runHostFunction(Engine& e, std::uint16_t code, double a, const double* ext, int n,
                     bool record, double& value) {
  const HostFunction& f = e.functions.row(code - kBuiltinNames.size() - 1);
  if (!f.live()) [[unlikely]]
    return false;  // never kept: a change drops the programs that call it
  // The count was checked when the call was compiled; what is not the
  // common case comes here, and a count is checked again at that price.
  Fault fault = callHost(e, f, a, ext, n, value);
  if (fault != Fault::kNone) [[unlikely]]
    return compiledCallFailed(e, f, fault, n);
  // Read after the call: an evaluation the function started has put back
  // the record it found.
  if (record) [[unlikely]]
    keepResult(e.functionCalls.recording, value);
  return true;
}

int applyHostFunction(Engine& e, const HostFunction& f, double a, const double* ext, int n,
                      std::string_view name, double& value) {
  if (ReplayedCalls* replay = e.functionCalls.replaying) {
    if (replay->next < replay->count) {
      value = replay->values[replay->next++];
      return 0;
    }
    if (replay->failed) {  // the last error holds the failure already
      replay->failed = false;
      engine::notePlace(e, name.data());
      return 1;
    }
  }
  Fault fault = callHost(e, f, a, ext, n, value);
  if (fault == Fault::kNone) return 0;
  recordFailure(e, f, reasonOf(f, fault, n));
  engine::notePlace(e, name.data());
  return 1;
}

bool validFunctionName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || !isLetter(name[0])) return false;
  for (char c : name)
    if (!isNameCharacter(c)) return false;
  return true;
}

void setFunctionMessage(const char* message) {
  std::size_t n = message ? strnlen(message, kMessageLength) : 0;
  tMessage.text.assign(message ? message : "", n);
  tMessage.set = true;
}

}  // namespace rfsym::expression
