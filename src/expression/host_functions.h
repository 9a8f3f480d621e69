// The functions a host registers on an engine, beside the built-ins: a
// table of rows in the engine, found by name without regard to case.  A row
// keeps its place for the life of the engine (removing one only empties
// it), so that its place is the code a compiled call names it by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "language/builtins.h"
#include "rfsym.h"

namespace rfsym {
struct Engine;
}

namespace rfsym::expression {

struct Machine;

struct HostFunction {
  std::string name;  // upper case
  std::uint64_t key = 0;  // hash of the upper-cased name
  int least = 0;
  int most = 0;
  rfsym_function callback = nullptr;  // null: removed
  void* user = nullptr;
  int flags = 0;
  bool live() const { return callback != nullptr; }
  bool pure() const { return (flags & RFSYM_FUNCTION_PURE) != 0; }
};

// The calls of host functions a compiled run made before it gave up, so
// that the interpreter, reading the text again, takes their results in turn
// instead of calling the host again (a failure included).
inline constexpr int kMaxReplayed = 8;
struct ReplayedCalls {
  double values[kMaxReplayed];
  int count = 0;   // results recorded, in call order
  int next = 0;    // the next one the interpreter takes
  bool failed = false;  // the call after the recorded ones failed: its failure is in the last error
};

// Where a compiled run records its calls, and where the interpreter that
// reads its text again takes them from; null outside those.
struct FunctionCalls {
  ReplayedCalls* recording = nullptr;
  ReplayedCalls* replaying = nullptr;
};

class HostFunctions {
 public:
  // The live row of name (any case), or null.
  const HostFunction* find(std::string_view name) const {
    if (live_ == 0) return nullptr;
    int slot = slotOf(name);
    return slot < 0 ? nullptr : rows_[static_cast<std::size_t>(slot)].get();
  }
  // The row's place, or -1: live rows only.
  int slotOf(std::string_view name) const;
  const HostFunction& row(std::size_t slot) const { return *rows_[slot]; }
  std::size_t rowCount() const { return rows_.size(); }
  bool empty() const { return live_ == 0; }

  // Adds or replaces the row of name (a valid name, not a built-in's).
  void define(std::string_view name, int least, int most, rfsym_function callback, void* user,
              int flags);
  // Empties the row of name; false when there is none.
  bool remove(std::string_view name);

 private:
  int rowFor(std::string_view name) const;  // any row, live or not, or -1
  // Each row on its own: a row never moves, since its name is handed out.
  // An empty table holds no memory: making an engine allocates nothing.
  std::vector<std::unique_ptr<HostFunction>> rows_;
  std::size_t live_ = 0;
};

// The code a compiled call names host function row slot by: after the
// built-ins' codes.
std::uint16_t hostFunctionCode(std::size_t slot);
// Whether a compiled call's code names a host function: above the
// built-ins' codes, below the code of an unknown function (0xFFFF).
inline bool isHostFunctionCode(std::uint16_t code) {
  return code != 0xFFFF && code > kBuiltinCount;
}

// The code a compiled call of name means on an engine with these functions
// (a built-in's, a host function's, or the unknown function's).
std::uint16_t callCode(std::string_view name, const HostFunctions* functions);
// Whether a call of name may be written with empty parentheses.
bool allowsEmptyCall(std::string_view name, const HostFunctions* functions);

// Whether the live host function of code takes a call with n arguments
// after the first: what a compiled call is checked for once, when it is
// compiled, instead of at every run.
bool takesCount(const HostFunctions& functions, std::uint16_t code, int n);

// A compiled program's call of the host function of code (its count
// checked when it was compiled, and here again) with the first argument a
// and the n more arguments ext.  True with value set, and recorded in the
// engine's replay when record says that the run may still give up after
// it; false when it failed, with nothing reported: the compiled run gives
// up and the interpreter reports it, as the calls recorded for it in the
// replay say.  A compiled program makes the common case of it inline (see
// host_functions_inline.h).
bool runHostFunction(Engine& e, std::uint16_t code, double a, const double* ext, int n,
                     bool record, double& value);
// The interpreter's call of the live function f (call stands at name in the
// text being read): 0 with value set, or 1 with code 36 reported, the
// function named and the reason kept.
int applyHostFunction(Engine& e, const HostFunction& f, double a, const double* ext, int n,
                      std::string_view name, double& value);

// Whether name may be a host function's: the rules of a symbol name.
bool validFunctionName(std::string_view name);


// The message a callback gives for its failure, on this thread.
void setFunctionMessage(const char* message);

}  // namespace rfsym::expression
