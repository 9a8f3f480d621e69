/*
** rfsym.hpp -- the C++ interface of the rfsym engine, header-only.
**
** It is written over the handle functions of rfsym.h (rfsym_engine_new and
** the rfsym_ family), so no C++ type crosses the library boundary and any
** C++17 compiler can use it with the same shared library.
**
**   rfsym::Engine engine;                     // an engine of its own
**   rfsym::Set set(engine, "model.sym");      // opened; closed at scope end
**   set.add("w", "lambda0/2");
**   double w = set.value("w");                // throws rfsym::Error on failure
**
** Errors as the caller prefers, call by call: every operation has a
** throwing form (name(...), which throws rfsym::Error with the status or
** error code, its message and the engine's diagnostics of it) and a status
** form (tryName(..., out) noexcept, which returns the status of the C
** function and leaves the reason in the engine's last error, read by
** Engine::lastError()).  The throwing forms of recalculate, setValue,
** setExpression and frequencyTable, whose outcome the library reports in
** the last error alone, clear it first and read it after the call.
**
** Thread rule, as for the C interface: an Engine and its Sets are used by one
** thread at a time; different Engines may run on different threads at once.
*/
#ifndef RFSYM_HPP
#define RFSYM_HPP

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "rfsym.h"

namespace rfsym {

/* The classes of this header carry a namespace of their own in their linker
** names: a program that also links the library's internal archive, whose
** engine is rfsym::Engine too, must never have the two merged.  Hosts write
** rfsym::Engine as before. */
inline namespace cpp {

/* A failed call: code is the status, or the last error's code where the
** status only says "failed" (1) or the outcome is reported in the last
** error alone; message is the library's message for it.  A failure the
** library reports in its last error also carries the engine's diagnostics
** of it: the short reason where the message says little, the character
** offset in the text it arose in (-1: not known), the symbol whose
** definition or recalculation failed, and the table file of a failing
** FREQTAB.  what() gives all of it on one line, as the rfsym tool writes a
** failure:
**
**   'b': Syntax error (code 4: an operator stands where an operand is
**   expected, offset 2)
*/
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message, const std::string& reason = {}, int position = -1,
        const std::string& symbol = {}, const std::string& file = {})
      : std::runtime_error(line(code, message, reason, position, symbol, file)),
        code_(code),
        position_(position),
        message_(message),
        reason_(reason),
        symbol_(symbol),
        file_(file) {}
  int code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  const std::string& reason() const noexcept { return reason_; }
  int position() const noexcept { return position_; }
  const std::string& symbol() const noexcept { return symbol_; }
  const std::string& file() const noexcept { return file_; }

 private:
  static std::string line(int code, const std::string& message, const std::string& reason,
                          int position, const std::string& symbol, const std::string& file) {
    std::string text = symbol.empty() ? message : "'" + symbol + "': " + message;
    text += " (code " + std::to_string(code);
    if (!reason.empty()) text += ": " + reason;
    if (!file.empty()) text += ", " + file;
    if (position >= 0) text += ", offset " + std::to_string(position);
    return text + ")";
  }

  int code_;
  int position_;
  std::string message_;
  std::string reason_;
  std::string symbol_;
  std::string file_;
};

/* The last error of an engine: its code (0: none) and message. */
struct LastError {
  int code = 0;
  std::string message;
};

/* One bound parameter of Set::evaluate. */
struct Parameter {
  std::string name;
  double value;
};

/* The standard waveguide chosen for a frequency, sides and radius in mm. */
/* What Set::solve found: the varied symbol's value, the trial values it
** took, and the target's value there (rfsym_solveSymbol). */
struct Solution {
  double value = 0.0;
  int iterations = 0;
  double reached = 0.0;
};

/* One line of a set's read report (rfsym_read_line, with texts copied). */
struct ReadLine {
  int line = 0;
  int kind = RFSYM_LINE_BLANK;
  int outcome = RFSYM_LINE_NOT_DEFINITION;
  int code = 0;
  int offset = -1;
  int warning = 0;
  std::string name, missing, message, reason, warningText;
};

/* One built-in with the least and most arguments a call of it is meant to
** have (rfsym_builtin_info). */
struct Builtin {
  std::string name;
  int minArguments = 0;
  int maxArguments = 0;
};

/* The built-ins in their documented order. */
inline std::vector<Builtin> builtins() {
  std::vector<Builtin> out;
  rfsym_builtin_info info;
  for (int i = 0; rfsym_builtinInfo(i, &info) == RFSYM_OK; ++i)
    out.push_back({info.name, info.minArguments, info.maxArguments});
  return out;
}

/* The version of the library that is loaded (rfsym_version); the header's
** own is RFSYM_VERSION_NUMBER. */
struct Version {
  int number = 0;    /* major * 10000 + minor * 100 + patch */
  std::string text;  /* "major.minor.patch" */
};

inline Version version() {
  const char* text = "";
  int number = rfsym_version(&text);
  return {number, text};
}

struct Waveguide {
  double broad;   /* A_RECT: broad inner side of the rectangular guide */
  double narrow;  /* B_RECT: narrow inner side */
  double radius;  /* R_CIRC: inner radius of the circular guide */
};

namespace detail {

/* The text of a status that is not a failure with a last error; the
** library's message of the code for the others. */
inline std::string statusText(int status) {
  switch (status) {
    case RFSYM_NOT_DEFINED: return "Symbol is not defined";
    case RFSYM_NO_SYMBOL: return "No such symbol";
    case RFSYM_NO: return "Negative answer";
    case RFSYM_BAD_SET: return "Set is not open";
    case RFSYM_FULL: return "All set slots are occupied";
    case RFSYM_MISUSE: return "Invalid argument";
    case RFSYM_BLANK: return "Expression is blank";
    default: {
      char buffer[RFSYM_MESSAGE_LENGTH + 1];
      rfsym_codeMessage(status, nullptr, buffer, static_cast<int>(sizeof buffer));
      return buffer;
    }
  }
}

inline LastError lastError(rfsym_engine* handle) {
  char buffer[RFSYM_MESSAGE_LENGTH + 1] = {};
  LastError e;
  e.code = rfsym_getLastErrorMsg(handle, buffer, static_cast<int>(sizeof buffer));
  e.message = buffer;
  return e;
}

inline void clearLastError(rfsym_engine* handle) noexcept {
  char buffer[1];
  rfsym_getLastErrorMsg(handle, buffer, 1);
}

/* The error of a code just read from the last error, with what the engine
** knows of it beside. */
inline Error failure(rfsym_engine* handle, const LastError& e) {
  char reason[RFSYM_MESSAGE_LENGTH + 1] = {};
  char symbol[RFSYM_MAX_NAME_LENGTH + 1] = {};
  std::vector<char> file(4096);
  int position = -1;
  rfsym_errorReason(handle, e.code, reason, static_cast<int>(sizeof reason));
  rfsym_errorSymbol(handle, symbol, static_cast<int>(sizeof symbol));
  rfsym_warningFile(handle, file.data(), static_cast<int>(file.size()));
  rfsym_errorPosition(handle, &position);
  return Error(e.code, e.message, reason, position, symbol, file.data());
}

inline void check(rfsym_engine* handle, int status) {
  if (status == RFSYM_OK) return;
  if (status == RFSYM_FAILED) {
    LastError e = lastError(handle);
    if (e.code != 0) throw failure(handle, e);
  }
  throw Error(status, statusText(status));
}

/* The number of arguments a callable takes, for defineFunction: a
** function, a function pointer or an object with one operator(). */
template <class T>
struct CallShape : CallShape<decltype(&T::operator())> {};
template <class R, class... A>
struct CallShape<R(A...)> {
  static constexpr int arity = static_cast<int>(sizeof...(A));
};
template <class R, class... A>
struct CallShape<R (*)(A...)> : CallShape<R(A...)> {};
template <class C, class R, class... A>
struct CallShape<R (C::*)(A...)> : CallShape<R(A...)> {};
template <class C, class R, class... A>
struct CallShape<R (C::*)(A...) const> : CallShape<R(A...)> {};

template <class F, std::size_t... I>
double callSpread(F& f, const double* args, std::index_sequence<I...>) {
  return static_cast<double>(f(args[I]...));
}

inline void checkOutcome(rfsym_engine* handle, int status) {
  check(handle, status);
  LastError e = lastError(handle);
  if (e.code != 0 && !RFSYM_IS_WARNING(e.code)) throw failure(handle, e);
}

}  // namespace detail

/* An engine of its own: sets, unit codes, last error and frequency callback
** that no other engine sees.  Move-only; the destructor frees the engine
** with every set still open in it (nothing is saved). */
class Engine {
 public:
  Engine() : handle_(rfsym_engine_new()) {
    if (!handle_) throw std::bad_alloc();
  }
  ~Engine() { rfsym_engine_free(handle_); }
  Engine(Engine&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)),
        frequency_(std::move(other.frequency_)),
        retired_(std::move(other.retired_)),
        functions_(std::move(other.functions_)) {}
  Engine& operator=(Engine&& other) noexcept {
    if (this != &other) {
      rfsym_engine_free(handle_);
      handle_ = std::exchange(other.handle_, nullptr);
      frequency_ = std::move(other.frequency_);
      retired_ = std::move(other.retired_);
      functions_ = std::move(other.functions_);
    }
    return *this;
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /* The C handle, for the rfsym_ functions; null after a move. */
  rfsym_engine* handle() const noexcept { return handle_; }

  /* Reads and clears the last error. */
  LastError lastError() { return detail::lastError(handle_); }
  void clearLastError() noexcept { detail::clearLastError(handle_); }

  /* The frequency that FREQ() and FREQTAB() use: any callable returning
  ** the frequency (GHz for the waveguide built-ins); an empty one removes
  ** it.  It runs inside an evaluation and should not call this engine (see
  ** rfsym.h for what happens if it does).  An exception it throws fails the
  ** evaluation with RFSYM_ERR_CALLBACK_FAILED. */
  void onFrequency(std::function<double()> frequency) { check(tryOnFrequency(std::move(frequency))); }
  int tryOnFrequency(std::function<double()> frequency) noexcept {
    std::unique_ptr<Held> held;
    if (frequency) {
      try {
        held.reset(new Held{std::move(frequency), 0, nullptr});
      } catch (...) {
        return RFSYM_FAILED;
      }
    }
    int status = held ? rfsym_FreqFunction(handle_, &Engine::callFrequency, held.get())
                      : rfsym_FreqFunction(handle_, nullptr, nullptr);
    if (status == RFSYM_OK) retire(std::exchange(frequency_, std::move(held)));
    return status;
  }

  /* The arguments of a call of a function of variable arity. */
  struct Arguments {
    const double* data;
    int count;
    int size() const noexcept { return count; }
    double operator[](int i) const noexcept { return data[i]; }
    const double* begin() const noexcept { return data; }
    const double* end() const noexcept { return data + count; }
  };

  /* A function the engine's texts may call by name (any case), as they
  ** call a built-in:
  **
  **   engine.defineFunction("DB", [](double x) { return 20 * std::log10(x); });
  **
  ** The callable takes doubles, as many as a call must have (counted from
  ** its parameters), and returns the value.  An exception it throws fails
  ** the evaluation with RFSYM_ERR_FUNCTION_FAILED, its what() as the reason
  ** (Error::reason).  flags: RFSYM_FUNCTION_PURE (the default) when the
  ** same arguments always give the same value, else 0.  A function of the
  ** same name is replaced.  Throws Error with RFSYM_ERR_NAME or
  ** RFSYM_ERR_BUILTIN_NAME for a name it cannot have. */
  template <class F>
  void defineFunction(const std::string& name, F function, int flags = RFSYM_FUNCTION_PURE) {
    constexpr int arity = detail::CallShape<std::decay_t<F>>::arity;
    static_assert(arity <= RFSYM_MAX_FUNCTION_ARGUMENTS, "too many arguments for a function");
    defineFunction(name, arity, arity,
                   [f = std::move(function)](Arguments a) mutable {
                     return detail::callSpread(f, a.data, std::make_index_sequence<arity>());
                   },
                   flags);
  }
  /* The span form: from least to most arguments (at most
  ** RFSYM_MAX_FUNCTION_ARGUMENTS; least 0 only
  ** with most 0), handed over as Arguments. */
  void defineFunction(const std::string& name, int least, int most,
                      std::function<double(Arguments)> function,
                      int flags = RFSYM_FUNCTION_PURE) {
    std::unique_ptr<HeldFunction> held(new HeldFunction{std::move(function)});
    functions_.reserve(functions_.size() + 1);  // the push below cannot fail then
    check(rfsym_defineFunction(handle_, name.c_str(), least, most, &Engine::callFunction,
                               held.get(), flags));
    // A replaced callable may still be running (it replaced itself): every
    // one stays until the engine goes.
    functions_.push_back(std::move(held));
  }
  /* Removes the function; false when there was none of that name. */
  bool removeFunction(const std::string& name) {
    int status = rfsym_removeFunction(handle_, name.c_str());
    if (status == RFSYM_NO) return false;
    check(status);
    return true;
  }
  /* Registers a library of functions on the engine ("rf"); Error with
  ** RFSYM_NO for a library of another name. */
  void useFunctions(const std::string& library) {
    check(rfsym_useFunctions(handle_, library.c_str()));
  }

  /* The program the engine compiles expression to, as a developer's
  ** listing (rfsym_programText); it evaluates nothing. */
  std::string programText(const std::string& expression) {
    int needed = 0;
    check(rfsym_programText(handle_, expression.c_str(), nullptr, 0, &needed));
    std::vector<char> buffer(static_cast<std::size_t>(needed));
    check(rfsym_programText(handle_, expression.c_str(), buffer.data(), needed, &needed));
    return buffer.data();
  }

  /* Throws Error for a failure status; 0 passes. */
  void check(int status) { detail::check(handle_, status); }

  /* For the calls that answer 0 and report their outcome in the last error
  ** alone: a failure code there is thrown, a warning is left alone. */
  void checkOutcome(int status) { detail::checkOutcome(handle_, status); }

 private:
  /* The callback's user data is the callable itself, which lives on the
  ** heap so that moving the Engine does not move it. */
  struct Held {
    std::function<double()> call;
    int running;                 // calls under way: a callable may replace itself
    std::unique_ptr<Held> next;  // the chain of replaced callables still running
  };

  /* An exception of the callable goes on into the library, which catches
  ** it where the callback returns and fails the evaluation with
  ** RFSYM_ERR_CALLBACK_FAILED. */
  static double callFrequency(void* user) {
    Held& held = *static_cast<Held*>(user);
    struct Running {
      int& count;
      explicit Running(int& c) : count(c) { ++count; }
      ~Running() { --count; }
    } running(held.running);
    return held.call();
  }

  /* A replaced callable goes at once unless it is running, as when it
  ** replaced itself; then it waits for the next replacement or the end of
  ** the engine. */
  void retire(std::unique_ptr<Held> old) noexcept {
    for (std::unique_ptr<Held>* link = &retired_; *link;) {
      if ((*link)->running == 0)
        *link = std::move((*link)->next);
      else
        link = &(*link)->next;
    }
    if (old && old->running > 0) {
      old->next = std::move(retired_);
      retired_ = std::move(old);
    }
  }

  struct HeldFunction {
    std::function<double(Arguments)> call;
  };
  /* An exception of the callable stops here: the library sees a failure
  ** with its message. */
  static int callFunction(void* user, const double* args, int count, double* result) noexcept {
    try {
      *result = static_cast<HeldFunction*>(user)->call(Arguments{args, count});
      return 0;
    } catch (const std::exception& e) {
      rfsym_functionError(e.what());
    } catch (...) {
      rfsym_functionError("the function threw an exception");
    }
    return 1;
  }

  rfsym_engine* handle_;
  std::unique_ptr<Held> frequency_;
  std::unique_ptr<Held> retired_;
  std::vector<std::unique_ptr<HeldFunction>> functions_;
};

/* One open set of an engine: opened from a file or created empty, closed
** by the destructor (nothing is saved).  Move-only.  It keeps the engine's
** handle, so it goes on working when its Engine object is moved; the engine
** itself must outlive it. */
class Set {
 public:
  /* Opens fileName into a new set (a missing file gives an empty set bound
  ** to that name). */
  Set(Engine& engine, const std::string& fileName) : handle_(engine.handle()) {
    detail::check(handle_, rfsym_openSymbols(handle_, fileName.c_str(), &index_));
  }
  /* Opens fileName with flags (RFSYM_OPEN_KEEP_FAILING). */
  Set(Engine& engine, const std::string& fileName, int flags) : handle_(engine.handle()) {
    detail::check(handle_, rfsym_openSymbolsWith(handle_, fileName.c_str(), flags, &index_));
  }
  /* Creates an empty set without a file name. */
  explicit Set(Engine& engine) : handle_(engine.handle()) {
    detail::check(handle_, rfsym_newSymbols(handle_, &index_));
  }
  /* No set: index -1, for the status forms to fill. */
  Set() noexcept : handle_(nullptr) {}
  ~Set() { close(); }
  Set(Set&& other) noexcept
      : handle_(other.handle_), index_(std::exchange(other.index_, -1)) {}
  Set& operator=(Set&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      index_ = std::exchange(other.index_, -1);
    }
    return *this;
  }
  Set(const Set&) = delete;
  Set& operator=(const Set&) = delete;

  /* The status forms of opening and creating: status 0 fills out. */
  static int tryOpen(Engine& engine, const std::string& fileName, Set& out) noexcept {
    return tryOpen(engine, fileName, 0, out);
  }
  static int tryOpen(Engine& engine, const std::string& fileName, int flags, Set& out) noexcept {
    int index = -1;
    int status = rfsym_openSymbolsWith(engine.handle(), fileName.c_str(), flags, &index);
    if (status == RFSYM_OK) out = Set(engine, index);
    return status;
  }
  static int tryCreate(Engine& engine, Set& out) noexcept {
    int index = -1;
    int status = rfsym_newSymbols(engine.handle(), &index);
    if (status == RFSYM_OK) out = Set(engine, index);
    return status;
  }

  /* The set's index in its engine (-1 for a set moved from). */
  int index() const noexcept { return index_; }
  /* The handle of the set's engine, for the rfsym_ functions. */
  rfsym_engine* handle() const noexcept { return handle_; }

  // ---- The whole set -------------------------------------------------------

  int trySize(int& count) noexcept { return rfsym_getSymbolsCount(h(), index_, &count); }
  int size() { return got<int>([&](int& n) { return trySize(n); }); }
  int tryRecalculate() noexcept { return rfsym_recalculateSymbols(h(), index_); }
  void recalculate() {
    detail::clearLastError(handle_);
    detail::checkOutcome(handle_, tryRecalculate());
  }
  /* Evaluates the symbols whose definitions changed since the last call
  ** and what uses them (rfsym_recalculateChanged); the number evaluated. */
  int tryRecalculateChanged(int& evaluated) noexcept {
    return rfsym_recalculateChanged(h(), index_, &evaluated);
  }
  int recalculateChanged() {
    detail::clearLastError(handle_);
    int evaluated = 0;
    detail::checkOutcome(handle_, tryRecalculateChanged(evaluated));
    return evaluated;
  }
  int trySave() noexcept { return rfsym_saveSymbols(h(), index_); }
  void save() { detail::check(handle_, trySave()); }
  int trySaveAs(const std::string& fileName) noexcept {
    return rfsym_saveAsSymbols(h(), index_, fileName.c_str());
  }
  void saveAs(const std::string& fileName) { detail::check(handle_, trySaveAs(fileName)); }
  int tryReload(int flags = 0) noexcept { return rfsym_reloadSymbolsWith(h(), index_, flags); }
  void reload(int flags = 0) { detail::check(handle_, tryReload(flags)); }
  /* What the set's last read did, line by line. */
  int tryReadReport(std::vector<ReadLine>& out) noexcept {
    int count = 0;
    int status = rfsym_readReportCount(h(), index_, &count);
    if (status != RFSYM_OK) return status;
    try {
      std::vector<ReadLine> lines;
      lines.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        rfsym_read_line l;
        status = rfsym_readReportLine(h(), index_, i, &l);
        if (status != RFSYM_OK) return status;
        lines.push_back({l.line, l.kind, l.outcome, l.code, l.offset, l.warning, l.name,
                         l.missing, l.message, l.reason, l.warningText});
      }
      out = std::move(lines);
    } catch (...) {
      return RFSYM_FAILED;
    }
    return RFSYM_OK;
  }
  std::vector<ReadLine> readReport() {
    return got<std::vector<ReadLine>>([&](std::vector<ReadLine>& r) { return tryReadReport(r); });
  }
  int tryClear() noexcept { return rfsym_clearSymbols(h(), index_); }
  void clear() { detail::check(handle_, tryClear()); }

  /* The unit codes (the engine's; every set sees the same). */
  int tryUnits(std::array<int, RFSYM_UNIT_COUNT>& units) noexcept {
    return rfsym_getSymbolUnit(h(), index_, units.data());
  }
  std::array<int, RFSYM_UNIT_COUNT> units() {
    using Units = std::array<int, RFSYM_UNIT_COUNT>;
    return got<Units>([&](Units& u) { return tryUnits(u); });
  }
  int trySetUnits(const std::array<int, RFSYM_UNIT_COUNT>& units) noexcept {
    return rfsym_setSymbolUnit(h(), index_, units.data());
  }
  void setUnits(const std::array<int, RFSYM_UNIT_COUNT>& units) { detail::check(handle_, trySetUnits(units)); }

  // ---- Symbols by name and by position -------------------------------------

  bool contains(const std::string& name) noexcept {
    return rfsym_isSymbol(h(), index_, name.c_str()) == RFSYM_OK;
  }
  int tryValue(const std::string& name, double& value) noexcept {
    return rfsym_getSymbolValue(h(), index_, name.c_str(), &value);
  }
  double value(const std::string& name) {
    return got<double>([&](double& v) { return tryValue(name, v); });
  }
  int tryValue(int position, double& value) noexcept {
    return rfsym_getSymbolValueX(h(), index_, position, &value);
  }
  double value(int position) {
    return got<double>([&](double& v) { return tryValue(position, v); });
  }
  int tryExpression(const std::string& name, std::string& text) noexcept {
    return readText(text, [&](char* b, int size) {
      return rfsym_getSymbolExpression(h(), index_, name.c_str(), b, static_cast<unsigned>(size));
    });
  }
  std::string expression(const std::string& name) {
    return got<std::string>([&](std::string& t) { return tryExpression(name, t); });
  }
  int tryExpression(int position, std::string& text) noexcept {
    return readText(text, [&](char* b, int size) {
      return rfsym_getSymbolExpressionX(h(), index_, position, b, static_cast<unsigned>(size));
    });
  }
  std::string expression(int position) {
    return got<std::string>([&](std::string& t) { return tryExpression(position, t); });
  }
  int tryName(int position, std::string& name) noexcept {
    return readText(name, [&](char* b, int size) {
      return rfsym_getSymbolName(h(), index_, position, b, size);
    });
  }
  std::string name(int position) {
    return got<std::string>([&](std::string& t) { return tryName(position, t); });
  }
  int tryPosition(const std::string& name, int& position) noexcept {
    return rfsym_getSymbolIndex(h(), index_, name.c_str(), &position);
  }
  int position(const std::string& name) {
    return got<int>([&](int& i) { return tryPosition(name, i); });
  }

  /* Appends name=expression; a failure is thrown with its code (7, 13, ...). */
  int tryAdd(const std::string& name, const std::string& expression) noexcept {
    return rfsym_addSymbol(h(), index_, name.c_str(), expression.c_str());
  }
  void add(const std::string& name, const std::string& expression) {
    detail::check(handle_, tryAdd(name, expression));
  }
  /* Redefinitions answer 0 and report in the last error: the throwing forms
  ** read it and throw a failure (a warning passes). */
  int trySetValue(const std::string& name, double value) noexcept {
    return rfsym_setSymbolValue(h(), index_, name.c_str(), value);
  }
  void setValue(const std::string& name, double value) {
    detail::clearLastError(handle_);
    detail::checkOutcome(handle_, trySetValue(name, value));
  }
  /* Gives the symbol exactly value, its comment kept (rfsym_setSymbolNumber). */
  int trySetNumber(const std::string& name, double value) noexcept {
    return rfsym_setSymbolNumber(h(), index_, name.c_str(), value);
  }
  void setNumber(const std::string& name, double value) {
    detail::clearLastError(handle_);
    detail::checkOutcome(handle_, trySetNumber(name, value));
  }
  int trySetExpression(const std::string& name, const std::string& expression) noexcept {
    return rfsym_setSymbolExpression(h(), index_, name.c_str(), expression.c_str());
  }
  void setExpression(const std::string& name, const std::string& expression) {
    detail::clearLastError(handle_);
    detail::checkOutcome(handle_, trySetExpression(name, expression));
  }
  /* Deletes the named symbol unless another one needs it (code 16). */
  int tryRemove(const std::string& name) noexcept {
    int status = rfsym_findCurrentSymbol(h(), index_, name.c_str());
    return status == RFSYM_OK ? rfsym_deleteCurrentSymbol(h(), index_) : status;
  }
  void remove(const std::string& name) { detail::check(handle_, tryRemove(name)); }

  // ---- Evaluation ----------------------------------------------------------

  int tryCalculate(const std::string& expression, double& result) noexcept {
    return rfsym_calculateExpression(h(), index_, expression.c_str(), &result);
  }
  /* Evaluates against the set; a warning (RFSYM_IS_WARNING) stays in the
  ** last error, as with the C function. */
  double calculate(const std::string& expression) {
    return got<double>([&](double& r) { return tryCalculate(expression, r); });
  }
  /* Evaluates with parameters bound by name, in order. */
  int tryEvaluate(const std::string& expression, const std::vector<Parameter>& parameters,
                  double& result) noexcept {
    try {
      std::vector<const char*> names;
      std::vector<double> values;
      names.reserve(parameters.size());
      values.reserve(parameters.size());
      for (const Parameter& p : parameters) {
        names.push_back(p.name.c_str());
        values.push_back(p.value);
      }
      return rfsym_evaluateExpressionMP(h(), index_, expression.c_str(),
                                        static_cast<int>(parameters.size()), names.data(),
                                        values.data(), &result);
    } catch (...) {
      return RFSYM_FAILED;
    }
  }
  double evaluate(const std::string& expression, const std::vector<Parameter>& parameters) {
    return got<double>([&](double& r) { return tryEvaluate(expression, parameters, r); });
  }
  /* FREQTAB(table, column) at the engine's current frequency, from the
  ** table file beside the set's file.  A table that cannot be read or
  ** looked up is thrown with its code (101..109) and the table file. */
  double frequencyTable(int table, int column = 1) {
    detail::clearLastError(handle_);
    double r = evaluate("FREQTAB(t,c)", {{"t", static_cast<double>(table)},
                                         {"c", static_cast<double>(column)}});
    LastError e = detail::lastError(handle_);
    if (e.code != 0) throw detail::failure(handle_, e);  // only FREQTAB can have warned
    return r;
  }
  /* The first and the last frequency of table n; a table that cannot be
  ** read is thrown with its code (101..107). */
  int tryFrequencyRange(int table, double& first, double& last) noexcept {
    return rfsym_freqTableRange(h(), index_, table, &first, &last);
  }
  std::pair<double, double> frequencyRange(int table) {
    std::pair<double, double> r;
    detail::check(handle_, tryFrequencyRange(table, r.first, r.second));
    return r;
  }
  /* The value of varied between lower and upper at which target takes the
  ** value goal; keep gives varied that value in the set (RFSYM_SOLVE_KEEP).
  ** A bound not bracketing the goal, no convergence, a refused argument or
  ** a trial value that fails is thrown with its code (40, 41, 23, 42 or the
  ** evaluation's). */
  Solution solve(const std::string& target, double goal, const std::string& varied, double lower,
                 double upper, double tolerance = 0.0, bool keep = false) {
    Solution r;
    detail::check(handle_, rfsym_solveSymbol(h(), index_, target.c_str(), goal, varied.c_str(),
                                             lower, upper, tolerance, keep ? RFSYM_SOLVE_KEEP : 0,
                                             &r.value, &r.iterations, &r.reached));
    return r;
  }
  /* The standard waveguide for ghz. */
  Waveguide waveguide(double ghz) {
    return {evaluate("A_RECT(f)", {{"f", ghz}}), evaluate("B_RECT(f)", {{"f", ghz}}),
            evaluate("R_CIRC(f)", {{"f", ghz}})};
  }

  // ---- Expression text -----------------------------------------------------

  /* 0 a number, 1 a single name, 2 numbers and built-ins only, 3 other names. */
  int tryType(const std::string& expression, int& type) noexcept {
    return rfsym_typeExpression(h(), index_, expression.c_str(), &type);
  }
  int type(const std::string& expression) {
    return got<int>([&](int& t) { return tryType(expression, t); });
  }
  /* Whether expression names name as a whole word. */
  bool uses(const std::string& expression, const std::string& name) {
    int status = rfsym_inExpression(h(), index_, name.c_str(), expression.c_str());
    if (status == RFSYM_NO) return false;
    detail::check(handle_, status);
    return true;
  }
  /* expression with every whole-name oldName replaced by newName; the text
  ** as it was when nothing is replaced. */
  std::string replace(const std::string& expression, const std::string& oldName,
                      const std::string& newName) {
    std::vector<char> buffer(expression.size() * (newName.size() + 1) + 64);
    int status = rfsym_replaceExpression(h(), index_, oldName.c_str(), newName.c_str(),
                                         expression.c_str(), buffer.data(),
                                         static_cast<int>(buffer.size()));
    if (status == RFSYM_NO) return expression;
    detail::check(handle_, status);
    return buffer.data();
  }
  /* The symbols after name whose expressions name it, in list order. */
  std::vector<std::string> dependants(const std::string& name) {
    std::vector<char> buffer(256);
    int count = 0;
    for (;;) {
      detail::check(handle_, rfsym_getSymbolDependency(h(), index_, name.c_str(), buffer.data(),
                                               static_cast<int>(buffer.size() - 1), &count));
      if (count >= 0) break;
      buffer.resize(buffer.size() * 4);  // the list was cut: room for all of it
    }
    std::vector<std::string> out;
    std::string list(buffer.data());
    for (std::size_t start = 0; count > 0 && start <= list.size();) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      out.push_back(list.substr(start, comma - start));
      start = comma + 1;
    }
    return out;
  }
  /* The record "|rest|token| kind" of expression. */
  std::string reduce(const std::string& expression) {
    std::vector<char> buffer(expression.size() + 64);
    detail::check(handle_, rfsym_reduceExpression(h(), index_, expression.c_str(), buffer.data(),
                                          static_cast<int>(buffer.size())));
    return buffer.data();
  }

 private:
  Set(Engine& engine, int index) noexcept : handle_(engine.handle()), index_(index) {}

  rfsym_engine* h() const noexcept { return handle_; }

  void close() noexcept {
    if (index_ >= 0) rfsym_closeSymbols(h(), index_);
    index_ = -1;
  }

  // Names and expressions fit the longer of the two limits.
  static_assert(RFSYM_MAX_NAME_LENGTH <= RFSYM_MAX_EXPRESSION_LENGTH, "a name fits the buffer");
  template <class Read>
  static int readText(std::string& out, Read read) noexcept {
    char buffer[RFSYM_MAX_EXPRESSION_LENGTH + 1];
    int status = read(buffer, static_cast<int>(sizeof buffer));
    if (status != RFSYM_OK) return status;
    try {
      out = buffer;
    } catch (...) {
      return RFSYM_FAILED;
    }
    return status;
  }

  // The throwing form of a status form with one out argument.
  template <class Out, class TryForm>
  Out got(TryForm tryForm) {
    Out out{};
    detail::check(handle_, tryForm(out));
    return out;
  }

  rfsym_engine* handle_;
  int index_ = -1;
};

}  // namespace cpp
}  // namespace rfsym

#endif /* RFSYM_HPP */
