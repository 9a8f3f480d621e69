// rfsym._native: the engine handle for Python, and the sweep and Monte Carlo
// loops that run without the interpreter lock.
//
// The Engine class owns an rfsym::Engine and is a thin layer over the rfsym_
// handle functions on it: each method returns the status (and what the call
// wrote) and leaves the Python meaning of it to the package.  Python owns the
// lifetime of its sets, so they are addressed by index.  The loops open
// private engines of their own (rfsym::Engine and rfsym::Set) from a model
// file, one per thread, so that threads share nothing.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <rfsym.hpp>

#include "platform/textfile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

constexpr int kMessageSize = RFSYM_MESSAGE_LENGTH + 1;  // a composed message and its end
constexpr int kNameSize = RFSYM_MAX_NAME_LENGTH + 1;    // a name and its end
constexpr unsigned kTextSize = 4096;  // stored expressions with their comment

// Text from the library is 8-bit: UTF-8 where it can be read as such, other
// bytes kept as surrogates so that writing the text back restores them.
py::str text(const std::string& s) {
  PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()),
                                     "surrogateescape");
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

py::tuple withText(const std::pair<int, std::string>& r) {
  return py::make_tuple(r.first, text(r.second));
}

// Warnings leave a value in place; every other code means the step failed.
bool isWarning(int code) { return RFSYM_IS_WARNING(code); }

class Engine;

// A Python function registered on engines: the callable and its counts.
struct PyFunction {
  std::string name;
  int least;
  int most;
  py::object call;
  bool vectorized;
  bool pure;
};

// One registration of a function on one engine: the callback's user data.
struct Binding {
  std::shared_ptr<PyFunction> function;
  Engine* owner;
};

int callPython(void* user, const double* args, int count, double* result);

// One engine with the frequency FREQ() answers.  Not copyable, not moved
// (the callback holds this object's address).
class Engine {
 public:
  Engine() { engine_.onFrequency([this] { return frequency_; }); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The handle, for a call into the engine: an exception a Python function
  // raised in an earlier call is dropped first, so that only the call's own
  // is raised after it.
  rfsym_engine* get() {
    pending_ = nullptr;
    return engine_.handle();
  }

  // The functions of another engine (the one a model was taken from),
  // registered here too.
  void takeFunctions(const Engine& from) {
    for (const std::string& library : from.libraries_) useFunctions(library);
    for (const auto& entry : from.functions_) bind(entry.second);
  }
  int defineFunction(const std::string& name, int least, int most, py::object call,
                     bool vectorized, bool pure) {
    return bind(std::make_shared<PyFunction>(
        PyFunction{name, least, most, std::move(call), vectorized, pure}));
  }
  int removeFunction(const std::string& name) {
    int status = rfsym_removeFunction(get(), name.c_str());
    if (status == RFSYM_OK) functions_.erase(upper(name));
    return status;
  }
  int useFunctions(const std::string& library) {
    int status = rfsym_useFunctions(get(), library.c_str());
    if (status == RFSYM_OK &&
        std::find(libraries_.begin(), libraries_.end(), library) == libraries_.end())
      libraries_.push_back(library);
    return status;
  }
  bool hasFunctions() const { return !functions_.empty() || !libraries_.empty(); }
  const std::vector<std::string>& libraries() const { return libraries_; }
  // Where a Python function raised: the first exception of the call.
  void raised(std::exception_ptr e) {
    if (!pending_) pending_ = std::move(e);
  }
  // Raises the exception a Python function raised in the last call, with
  // its traceback, if one did.
  void raisePending() {
    if (std::exception_ptr e = std::exchange(pending_, nullptr)) std::rethrow_exception(e);
  }
  rfsym::Engine& engine() { return engine_; }
  double frequency() const { return frequency_; }
  void setFrequency(double f) { frequency_ = f; }

  // Reads and clears the last error: (code, message).
  py::tuple lastError() {
    rfsym::LastError e = engine_.lastError();
    return py::make_tuple(e.code, text(e.message));
  }
  // Reads and clears the last error's code (no message on success: no
  // allocation in the loops).  A failure of a Python function raises its
  // exception.
  int clearError() {
    int code = engine_.lastError().code;
    if (code == RFSYM_ERR_FUNCTION_FAILED) raisePending();
    return code;
  }

  // What the last failure or warning left beside the last error (reading
  // the last error leaves it): (position or None, reason, symbol, file).
  py::tuple diagnostics(int code) {
    int offset = -1;
    char reason[kMessageSize] = {}, symbol[kNameSize] = {}, file[kTextSize] = {};
    rfsym_errorPosition(get(), &offset);
    rfsym_errorReason(get(), code, reason, kMessageSize);
    rfsym_errorSymbol(get(), symbol, kNameSize);
    rfsym_warningFile(get(), file, static_cast<int>(kTextSize));
    py::object position = offset < 0 ? py::object(py::none()) : py::object(py::int_(offset));
    return py::make_tuple(position, text(reason), text(symbol), text(file));
  }
  // The symbol the last failure stopped at ("" when none is known).
  std::string failedSymbol() {
    char symbol[kNameSize] = {};
    rfsym_errorSymbol(get(), symbol, kNameSize);
    return symbol;
  }

 private:
  static std::string upper(std::string s) {
    for (char& c : s) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
  }
  // Bindings stay for the engine's life: a callback may be running when its
  // function is replaced or removed.
  int bind(std::shared_ptr<PyFunction> f) {
    auto b = std::make_unique<Binding>(Binding{f, this});
    bindings_.reserve(bindings_.size() + 1);
    int status = rfsym_defineFunction(get(), f->name.c_str(), f->least, f->most, &callPython,
                                      b.get(), f->pure ? RFSYM_FUNCTION_PURE : 0);
    if (status == RFSYM_OK) {
      bindings_.push_back(std::move(b));
      functions_[upper(f->name)] = std::move(f);
    }
    return status;
  }

  rfsym::Engine engine_;
  double frequency_ = 0.0;
  std::map<std::string, std::shared_ptr<PyFunction>> functions_;  // by upper-cased name
  std::vector<std::string> libraries_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::exception_ptr pending_;
};

// The engine calls a Python function with the interpreter lock taken for
// the call.  A vectorized function gets each argument as an array (of the
// one point the call has) and gives an array, whose first value is taken.
// An exception it raises is kept for the caller of the evaluation, and its
// text is the failure's reason.
int callPython(void* user, const double* args, int count, double* result) {
  auto* b = static_cast<Binding*>(user);
  const PyFunction& f = *b->function;
  py::gil_scoped_acquire gil;
  try {
    py::tuple values(count);
    for (int i = 0; i < count; ++i) {
      if (f.vectorized) {
        py::array_t<double> a(1);
        a.mutable_at(0) = args[i];
        values[static_cast<std::size_t>(i)] = std::move(a);
      } else {
        values[static_cast<std::size_t>(i)] = py::float_(args[i]);
      }
    }
    py::object r = f.call(*values);
    if (f.vectorized) {
      auto a = py::array_t<double, py::array::forcecast>::ensure(r);
      if (!a) throw py::error_already_set();
      if (a.size() < 1) throw py::value_error(f.name + ": the function gave an empty array");
      r = py::float_(a.data()[0]);
    }
    double v = PyFloat_AsDouble(r.ptr());
    if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    *result = v;
    return 0;
  } catch (py::error_already_set& e) {
    std::string reason = py::str(e.value()).cast<std::string>();
    rfsym_functionError(reason.c_str());
    b->owner->raised(std::make_exception_ptr(e));
  } catch (const std::exception& e) {
    rfsym_functionError(e.what());
    b->owner->raised(std::make_exception_ptr(std::runtime_error(f.name + ": " + e.what())));
  }
  return 1;
}

// The copy of a text export: the buffer grows until the text is known whole
// (a text that fills the buffer to its last byte may have been cut).
template <class Call>
std::pair<int, std::string> copyText(Call call) {
  std::vector<char> buffer(kTextSize);
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    int status = call(buffer.data(), static_cast<unsigned>(buffer.size()));
    std::string text(buffer.data());
    if (status != RFSYM_OK || text.size() + 1 < buffer.size()) return {status, text};
    buffer.resize(buffer.size() * 2);
  }
}

std::pair<int, int> openSet(Engine& e, const std::string& path, int flags) {
  int set = -1;
  int status = rfsym_openSymbolsWith(e.get(), path.c_str(), flags, &set);
  return {status, set};
}

// What the set's last read did, line by line: (status, [(line, kind,
// outcome, code, offset, warning, name, missing, message, reason,
// warningText)]).
std::pair<int, py::list> readReport(Engine& e, int set) {
  py::list out;
  int count = 0;
  int status = rfsym_readReportCount(e.get(), set, &count);
  for (int i = 0; status == RFSYM_OK && i < count; ++i) {
    rfsym_read_line l{};
    status = rfsym_readReportLine(e.get(), set, i, &l);
    if (status != RFSYM_OK) break;
    out.append(py::make_tuple(l.line, l.kind, l.outcome, l.code, l.offset, l.warning,
                              text(l.name), text(l.missing), text(l.message), text(l.reason),
                              text(l.warningText)));
  }
  return {status, out};
}

// The first and last frequency of table n of the set: (status, first, last).
py::tuple tableRange(Engine& e, int set, int table) {
  double first = 0.0, last = 0.0;
  int status = rfsym_freqTableRange(e.get(), set, table, &first, &last);
  return py::make_tuple(status, first, last);
}

// (status, value, trial values, the target's value there) of rfsym_solveSymbol.
py::tuple solveSymbol(Engine& e, int set, const std::string& target, double goal,
                      const std::string& varied, double lower, double upper, double tolerance,
                      int flags) {
  double value = 0.0, reached = 0.0;
  int iterations = 0;
  int status = rfsym_solveSymbol(e.get(), set, target.c_str(), goal, varied.c_str(), lower, upper,
                                 tolerance, flags, &value, &iterations, &reached);
  return py::make_tuple(status, value, iterations, reached);
}

std::pair<int, int> newSet(Engine& e) {
  int set = -1;
  int status = rfsym_newSymbols(e.get(), &set);
  return {status, set};
}

std::pair<int, double> valueOf(Engine& e, int set, const std::string& name) {
  double v = 0.0;
  int status = rfsym_getSymbolValue(e.get(), set, name.c_str(), &v);
  return {status, v};
}

std::pair<int, int> indexOf(Engine& e, int set, const std::string& name) {
  int position = -1;
  int status = rfsym_getSymbolIndex(e.get(), set, name.c_str(), &position);
  return {status, position};
}

std::pair<int, int> countOf(Engine& e, int set) {
  int count = 0;
  int status = rfsym_getSymbolsCount(e.get(), set, &count);
  return {status, count};
}

// Every symbol of the set as (name, value, stored expression), in list order.
py::list records(Engine& e, int set) {
  py::list out;
  auto [status, count] = countOf(e, set);
  if (status != RFSYM_OK) return out;
  char name[kNameSize];
  for (int i = 0; i < count; ++i) {
    double value = 0.0;
    rfsym_getSymbolName(e.get(), set, i, name, kNameSize);
    rfsym_getSymbolValueX(e.get(), set, i, &value);
    auto expression = copyText([&](char* b, unsigned n) {
      return rfsym_getSymbolExpressionX(e.get(), set, i, b, n);
    });
    out.append(py::make_tuple(text(name), value, text(expression.second)));
  }
  return out;
}

// Deletes the named symbol: it is made current, then deleted.
int deleteSymbol(Engine& e, int set, const std::string& name) {
  int status = rfsym_findCurrentSymbol(e.get(), set, name.c_str());
  return status == RFSYM_OK ? rfsym_deleteCurrentSymbol(e.get(), set) : status;
}

std::pair<int, py::tuple> unitsOf(Engine& e, int set) {
  int units[RFSYM_UNIT_COUNT] = {};
  int status = rfsym_getSymbolUnit(e.get(), set, units);
  py::tuple out(RFSYM_UNIT_COUNT);
  for (std::size_t i = 0; i < RFSYM_UNIT_COUNT; ++i) out[i] = units[i];
  return {status, out};
}

int setUnits(Engine& e, int set, const std::vector<int>& units) {
  if (units.size() != RFSYM_UNIT_COUNT) throw std::invalid_argument("there are five unit codes");
  return rfsym_setSymbolUnit(e.get(), set, units.data());
}

std::pair<int, double> calculate(Engine& e, int set, const std::string& text) {
  double v = 0.0;
  int status = rfsym_calculateExpression(e.get(), set, text.c_str(), &v);
  return {status, v};
}

std::pair<int, double> evaluateWith(Engine& e, int set, const std::string& text,
                                    const std::vector<std::string>& names,
                                    const std::vector<double>& values) {
  if (names.size() != values.size()) throw std::invalid_argument("one value per name");
  std::vector<const char*> pointers;
  pointers.reserve(names.size());
  for (const auto& n : names) pointers.push_back(n.c_str());
  double v = 0.0;
  int status = rfsym_evaluateExpressionMP(e.get(), set, text.c_str(),
                                          static_cast<int>(names.size()), pointers.data(),
                                          values.data(), &v);
  return {status, v};
}

std::pair<int, int> typeOf(Engine& e, int set, const std::string& text) {
  int type = -1;
  int status = rfsym_typeExpression(e.get(), set, text.c_str(), &type);
  return {status, type};
}

// replaceExpression answers 30 when the result does not fit: grow and retry.
std::pair<int, std::string> replaceName(Engine& e, int set, const std::string& oldName,
                                        const std::string& newName, const std::string& text) {
  for (std::size_t size = text.size() * 2 + 64;; size *= 2) {
    std::vector<char> buffer(size, '\0');
    int status = rfsym_replaceExpression(e.get(), set, oldName.c_str(), newName.c_str(),
                                         text.c_str(), buffer.data(), static_cast<int>(size));
    if (status != RFSYM_NO_SYMBOL || size > (1u << 24)) return {status, buffer.data()};
  }
}

// getSymbolDependency reports a cut list by a negative count: grow and retry.
std::pair<int, std::string> dependants(Engine& e, int set, const std::string& name) {
  for (int length = 1024;; length *= 4) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    int count = 0;
    int status = rfsym_getSymbolDependency(e.get(), set, name.c_str(), buffer.data(), length,
                                           &count);
    if (status != RFSYM_OK || count >= 0 || length > (1 << 24)) return {status, buffer.data()};
  }
}

std::pair<int, std::string> reduce(Engine& e, const std::string& text) {
  std::vector<char> buffer(text.size() + 64, '\0');
  int status = rfsym_reduceExpression(e.get(), 0, text.c_str(), buffer.data(),
                                      static_cast<int>(buffer.size()));
  return {status, buffer.data()};
}

// ---- The loops --------------------------------------------------------------

// The number n of the table file "<stem>.fr<n>" the last FREQTAB that could
// not open its file tried, or -1.
int missingTable(Engine& e, int code) {
  if (code != 101) return -1;
  char file[kTextSize] = {};
  rfsym_warningFile(e.get(), file, static_cast<int>(kTextSize));
  const char* dot = std::strrchr(file, '.');
  if (dot == nullptr || std::strncmp(dot, ".fr", 3) != 0 || dot[3] == '\0') return -1;
  long number = 0;
  for (const char* c = dot + 3; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || number > std::numeric_limits<int>::max() / 10) return -1;
    number = number * 10 + (*c - '0');
  }
  return number <= std::numeric_limits<int>::max() ? static_cast<int>(number) : -1;
}


// A private engine with the model opened in it and the positions of the
// symbols a loop reads or writes.
struct Worker {
  Engine engine;
  rfsym::Set set;

  // The model opens at the frequency where it was taken, keeping the lines
  // that fail only there (LOG(FREQ()) at 0), as the package opens a set: the
  // copy has the symbols of the set whatever its frequency.  The count tells
  // whether every line defined again.
  Worker(const std::string& path, double frequency, int expected, const Engine* functions) {
    engine.setFrequency(frequency);
    if (functions) engine.takeFunctions(*functions);
    int count = -1;
    if (rfsym::Set::tryOpen(engine.engine(), path, RFSYM_OPEN_KEEP_FAILING, set) != RFSYM_OK ||
        set.trySize(count) != RFSYM_OK)
      throw std::runtime_error("the model could not be opened: " + path);
    int code = engine.clearError();  // a Python function's exception first
    if (expected >= 0 && count != expected)
      throw std::runtime_error("the model did not open whole: " + std::to_string(count) +
                               " of " + std::to_string(expected) + " symbols defined");
    // A table the model's lines read while it opened and could not open.
    openedWithout = missingTable(engine, code);
  }
  int openedWithout = -1;
  std::vector<int> positions(const std::vector<std::string>& names) {
    std::vector<int> out;
    for (const auto& n : names) {
      int p = -1;
      if (set.tryPosition(n, p) != RFSYM_OK)
        throw std::invalid_argument("the model has no symbol '" + n + "'");
      out.push_back(p);
    }
    return out;
  }
  void read(const std::vector<int>& outputs, double* row) {
    for (std::size_t j = 0; j < outputs.size(); ++j) set.tryValue(outputs[j], row[j]);
  }
};

void fillNaN(double* row, std::size_t n) {
  std::fill(row, row + n, std::numeric_limits<double>::quiet_NaN());
}

// The most threads a loop runs on; the package takes larger counts as this.
constexpr int kMaxThreads = 256;

// How often the calling thread looks for a signal (Ctrl-C) during a loop.
constexpr auto kSignalCheck = std::chrono::milliseconds(50);

// The stop of a loop: a signal the interpreter has to handle, or a failure
// of one part.  The parts look at `stop` between points; only the calling
// thread polls the interpreter, with the interpreter lock taken for that
// moment, at most every kSignalCheck.
class Stop {
 public:
  bool requested() const { return stop_.load(std::memory_order_relaxed); }
  void request() { stop_.store(true, std::memory_order_relaxed); }
  bool interrupted() const { return interrupted_; }

  // On the calling thread only.  True when the loop is to stop.
  bool poll() {
    if (requested()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    next_ = now + kSignalCheck;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      interrupted_ = true;  // the handler's exception is pending on this thread
      request();
    }
    return requested();
  }

 private:
  std::atomic<bool> stop_{false};
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + kSignalCheck;
  bool interrupted_ = false;
};

// Runs body(worker, part, begin, end, keepGoing) over [0, n) cut into
// `threads` contiguous ranges, one private engine each, without the
// interpreter lock.  keepGoing() is asked between points: false once a
// signal arrived (the calling thread polls for one while it runs its part
// and while it waits for the others) or a part failed.  A thread that
// cannot be started stops the others; the first exception of any thread,
// or the signal handler's, is raised once all have stopped.  `done` counts
// the points each part finished, for the message of an interrupted loop.
template <class Body>
void runSplit(const std::string& path, double frequency, int expected, const Engine* functions,
              std::size_t n, int threads, const char* what, const char* items, Body body) {
  std::size_t parts = static_cast<std::size_t>(std::clamp(threads, 1, kMaxThreads));
  parts = std::min(parts, std::max<std::size_t>(n, 1));
  std::vector<std::exception_ptr> errors(parts);
  Stop stop;
  struct alignas(64) Count {
    std::size_t n = 0;
  };
  std::vector<Count> done(parts);
  std::mutex m;
  std::condition_variable finished;
  std::size_t running = 0;
  auto run = [&](std::size_t k) {
    try {
      Worker w(path, frequency, expected, functions);
      std::size_t& count = done[k].n;
      if (k == 0)
        body(w, k, n * k / parts, n * (k + 1) / parts,
             [&] { return !stop.poll() && (++count, true); });
      else
        body(w, k, n * k / parts, n * (k + 1) / parts,
             [&] { return !stop.requested() && (++count, true); });
    } catch (...) {
      errors[k] = std::current_exception();
      stop.request();
    }
  };
  std::string startFailure;
  {
    py::gil_scoped_release release;
    std::vector<std::thread> pool;
    pool.reserve(parts);
    for (std::size_t k = 1; k < parts; ++k) {
      try {
        {
          std::lock_guard<std::mutex> lock(m);
          ++running;
        }
        pool.emplace_back([&, k] {
          run(k);
          std::lock_guard<std::mutex> lock(m);
          --running;
          finished.notify_one();
        });
      } catch (const std::exception& e) {
        {
          std::lock_guard<std::mutex> lock(m);
          --running;
        }
        startFailure = "could not start thread " + std::to_string(k + 1) + " of " +
                       std::to_string(parts) + " for the " + what + " (" + e.what() +
                       "); ask for fewer threads";
        stop.request();
        break;
      }
    }
    if (startFailure.empty()) run(0);
    for (;;) {
      std::unique_lock<std::mutex> lock(m);
      if (running == 0) break;
      finished.wait_for(lock, kSignalCheck);
      lock.unlock();
      stop.poll();
    }
    for (auto& t : pool) t.join();
  }
  if (stop.interrupted()) {
    py::error_already_set e;  // the signal handler's exception, KeyboardInterrupt for Ctrl-C
    std::size_t points = 0;
    for (const auto& c : done) points += c.n;
    py::object value = e.value();
    if (value && py::hasattr(value, "add_note"))
      value.attr("add_note")("the " + std::string(what) + " stopped after " +
                             std::to_string(points) + " of " + std::to_string(n) + " " + items);
    throw e;
  }
  if (!startFailure.empty()) throw std::runtime_error(startFailure);
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

py::list sortedList(const std::vector<std::set<int>>& perPart) {
  std::set<int> all;
  for (const auto& s : perPart) all.insert(s.begin(), s.end());
  py::list out;
  for (int n : all) out.append(n);
  return out;
}

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The outputs of a failed recalculation: the pass stopped at the failing
// symbol, so the outputs before it are this pass's values and the others
// are NaN (all of them when the engine does not name the symbol).  Returns
// the symbol's name.
std::string readFailed(Worker& w, const std::vector<int>& outputs, double* row) {
  std::string name = w.engine.failedSymbol();
  int stop = -1;
  if (name.empty() || w.set.tryPosition(name, stop) != RFSYM_OK) stop = 0;
  w.read(outputs, row);
  for (std::size_t j = 0; j < outputs.size(); ++j)
    if (outputs[j] >= stop) row[j] = std::numeric_limits<double>::quiet_NaN();
  return name;
}

// sweep: the outputs recalculated at each frequency.  A point whose
// recalculation fails gives NaN from the failing symbol on and counts as a
// failure of that symbol; one that leaves a warning counts as warned.
// Answers (values, failures, warned, a warning code, {symbol: failures},
// [the numbers of the table files asked for that could not be opened]).
py::tuple sweep(const std::string& path, double frequency, int expected, Array freqs,
                const std::vector<std::string>& outputs, int threads, const Engine* functions) {
  if (freqs.ndim() != 1) throw std::invalid_argument("the frequencies form a 1-D array");
  const std::size_t n = static_cast<std::size_t>(freqs.shape(0));
  const std::size_t m = outputs.size();
  Array values({n, m});
  const double* f = freqs.data();
  double* out = values.mutable_data();
  const auto parts = static_cast<std::size_t>(std::clamp(threads, 1, kMaxThreads));
  std::vector<long> failures(parts, 0);
  std::vector<long> warnings(parts, 0);
  std::vector<int> warning(parts, 0);  // the last warning code of each part
  std::vector<std::map<std::string, long>> failedAt(parts);
  std::vector<std::set<int>> missing(parts);
  runSplit(path, frequency, expected, functions, n, threads, "sweep", "points",
           [&](Worker& w, std::size_t me, std::size_t begin, std::size_t end, auto keepGoing) {
    auto pos = w.positions(outputs);
    if (w.openedWithout >= 0) missing[me].insert(w.openedWithout);
    for (std::size_t i = begin; i < end && keepGoing(); ++i) {
      w.engine.setFrequency(f[i]);
      w.set.tryRecalculate();
      int code = w.engine.clearError();
      if (code != 0 && !isWarning(code)) {
        ++failedAt[me][readFailed(w, pos, out + i * m)];
        ++failures[me];
        continue;
      }
      if (code != 0) {
        ++warnings[me], warning[me] = code;
        int table = missingTable(w.engine, code);
        if (table >= 0) missing[me].insert(table);
      }
      w.read(pos, out + i * m);
    }
  });
  long failed = 0, warned = 0;
  int code = 0;
  py::dict bySymbol;
  for (std::size_t k = 0; k < failures.size(); ++k) {
    failed += failures[k], warned += warnings[k];
    if (warning[k] != 0) code = warning[k];
    for (const auto& [name, count] : failedAt[k]) {
      py::str key = text(name);
      bySymbol[key] = (bySymbol.contains(key) ? bySymbol[key].cast<long>() : 0L) + count;
    }
  }
  return py::make_tuple(values, failed, warned, code, bySymbol, sortedList(missing));
}

// One draw: the varied symbols take the drawn values in list order.  A
// value refused because a later symbol then fails leaves the draw failed.
// The refusal may depend on the values the symbols held before (the
// previous draw), so a refused draw is tried once more from the nominal
// definitions before it counts as failed.
struct Varied {
  std::vector<std::string> name;
  std::vector<int> position;
  std::vector<std::string> nominal;
  std::vector<std::size_t> order;  // the columns by list position
};

bool applyDraw(Worker& w, const Varied& v, const double* x, std::set<int>& missing) {
  for (std::size_t j : v.order) {
    w.set.trySetValue(v.name[j], x[j]);
    int code = w.engine.clearError();
    if (code != 0 && !isWarning(code)) return false;
    int table = missingTable(w.engine, code);
    if (table >= 0) missing.insert(table);
  }
  return true;
}

void restoreNominal(Worker& w, const Varied& v) {
  for (std::size_t j = 0; j < v.name.size(); ++j) w.set.trySetExpression(v.name[j], v.nominal[j]);
  w.engine.clearError();
}

Varied variedOf(Worker& w, const std::vector<std::string>& names) {
  Varied v;
  v.name = names;
  v.position = w.positions(names);
  for (std::size_t j = 0; j < names.size(); ++j) v.order.push_back(j);
  std::sort(v.order.begin(), v.order.end(),
            [&](std::size_t a, std::size_t b) { return v.position[a] < v.position[b]; });
  for (int p : v.position) {
    std::string text;
    if (w.set.tryExpression(p, text) != RFSYM_OK)
      throw std::runtime_error("the model's symbol cannot be read");
    v.nominal.push_back(text);
  }
  return v;
}

py::tuple monteCarlo(const std::string& path, double frequency, int expected,
                     const std::vector<std::string>& varied, Array draws,
                     const std::vector<std::string>& outputs, int threads,
                     const Engine* functions) {
  const std::size_t k = varied.size();
  if (draws.ndim() != 2 || static_cast<std::size_t>(draws.shape(1)) != k)
    throw std::invalid_argument("the draws form an array of one column per varied symbol");
  const std::size_t n = static_cast<std::size_t>(draws.shape(0));
  const std::size_t m = outputs.size();
  Array values({n, m});
  const double* x = draws.data();
  double* out = values.mutable_data();
  std::vector<unsigned char> failed(n, 0);
  std::vector<std::set<int>> missing(static_cast<std::size_t>(std::clamp(threads, 1, kMaxThreads)));
  runSplit(path, frequency, expected, functions, n, threads, "Monte Carlo run", "draws",
           [&](Worker& w, std::size_t me, std::size_t begin, std::size_t end, auto keepGoing) {
    Varied v = variedOf(w, varied);
    auto pos = w.positions(outputs);
    if (w.openedWithout >= 0) missing[me].insert(w.openedWithout);
    for (std::size_t i = begin; i < end && keepGoing(); ++i) {
      bool ok = applyDraw(w, v, x + i * k, missing[me]);
      if (!ok) {
        restoreNominal(w, v);
        ok = applyDraw(w, v, x + i * k, missing[me]);
      }
      if (ok) {
        w.read(pos, out + i * m);
      } else {
        fillNaN(out + i * m, m);
        failed[i] = 1;
      }
    }
  });
  long count = 0;
  for (unsigned char f : failed) count += f;
  return py::make_tuple(values, count, sortedList(missing));
}

}  // namespace

PYBIND11_MODULE(_native, m) {
  m.doc() = "The rfsym engine handle and the loops that run without the interpreter lock.";
  m.def("is_warning", &isWarning, "Whether a code leaves the value in place (RFSYM_IS_WARNING).");
  m.attr("MAX_THREADS") = kMaxThreads;
  m.attr("MAX_SETS") = RFSYM_MAX_SETS;
  m.attr("OPEN_KEEP_FAILING") = RFSYM_OPEN_KEEP_FAILING;
  m.attr("SOLVE_KEEP") = RFSYM_SOLVE_KEEP;
  // The library's own save: a whole new file in the old one's place, its
  // mode kept, under the save lock; (saved, the reason it was not).
  m.def("write_file_atomic", [](const std::string& path, py::bytes bytes) {
    std::string data = bytes;
    rfsym::platform::SaveResult r = rfsym::platform::writeFileAtomic(path, data);
    return std::make_pair(static_cast<bool>(r), r ? std::string() : r.reason());
  });
  // The library is linked into the module, so the version it reports is the
  // one the module was built with.
  const char* version = "";
  rfsym_version(&version);
  m.attr("__version__") = version;
  py::class_<Engine>(m, "Engine")
      .def(py::init<>())
      .def_property("frequency", &Engine::frequency, &Engine::setFrequency)
      .def("last_error", &Engine::lastError)
      .def("diagnostics", &Engine::diagnostics)
      .def("open", &openSet)
      .def("new", &newSet)
      .def("close", [](Engine& e, int s) { return rfsym_closeSymbols(e.get(), s); })
      .def("reload", [](Engine& e, int s, int flags) {
        return rfsym_reloadSymbolsWith(e.get(), s, flags);
      })
      .def("read_report", &readReport)
      .def("table_range", &tableRange)
      .def("solve", &solveSymbol)
      .def("clear", [](Engine& e, int s) { return rfsym_clearSymbols(e.get(), s); })
      .def("save", [](Engine& e, int s) { return rfsym_saveSymbols(e.get(), s); })
      .def("save_as", [](Engine& e, int s, const std::string& p) {
        return rfsym_saveAsSymbols(e.get(), s, p.c_str());
      })
      .def("recalculate", [](Engine& e, int s) { return rfsym_recalculateSymbols(e.get(), s); })
      .def("count", &countOf)
      .def("value", &valueOf)
      .def("index", &indexOf)
      .def("records", &records)
      .def("expression", [](Engine& e, int s, const std::string& name) {
        return withText(copyText([&](char* b, unsigned n) {
          return rfsym_getSymbolExpression(e.get(), s, name.c_str(), b, n);
        }));
      })
      .def("set_value", [](Engine& e, int s, const std::string& name, double v) {
        return rfsym_setSymbolValue(e.get(), s, name.c_str(), v);
      })
      .def("set_expression", [](Engine& e, int s, const std::string& name,
                                const std::string& x) {
        return rfsym_setSymbolExpression(e.get(), s, name.c_str(), x.c_str());
      })
      .def("is_symbol", [](Engine& e, int s, const std::string& name) {
        return rfsym_isSymbol(e.get(), s, name.c_str());
      })
      .def("add", [](Engine& e, int s, const std::string& name, const std::string& x) {
        return rfsym_addSymbol(e.get(), s, name.c_str(), x.c_str());
      })
      .def("delete", &deleteSymbol)
      .def("units", &unitsOf)
      .def("set_units", &setUnits)
      .def("calculate", &calculate)
      .def("evaluate", &evaluateWith)
      .def("type_expression", &typeOf)
      .def("contains_name", [](Engine& e, int s, const std::string& name, const std::string& x) {
        return rfsym_inExpression(e.get(), s, name.c_str(), x.c_str());
      })
      .def("replace_name", [](Engine& e, int s, const std::string& o, const std::string& n,
                              const std::string& x) { return withText(replaceName(e, s, o, n, x)); })
      .def("dependants", [](Engine& e, int s, const std::string& name) {
        return withText(dependants(e, s, name));
      })
      .def("reduce_expression", [](Engine& e, const std::string& x) {
        return withText(reduce(e, x));
      })
      .def("define_function", &Engine::defineFunction)
      .def("remove_function", &Engine::removeFunction)
      .def("use_functions", &Engine::useFunctions)
      .def("has_functions", &Engine::hasFunctions)
      .def("libraries", &Engine::libraries)
      .def("raise_pending", &Engine::raisePending);
  m.attr("FUNCTION_FAILED") = RFSYM_ERR_FUNCTION_FAILED;
  m.def("sweep", &sweep, py::arg("path"), py::arg("frequency"), py::arg("expected"),
        py::arg("freqs"), py::arg("outputs"), py::arg("threads") = 1,
        py::arg("functions") = nullptr);
  m.def("monte_carlo", &monteCarlo, py::arg("path"), py::arg("frequency"),
        py::arg("expected"), py::arg("varied"), py::arg("draws"), py::arg("outputs"),
        py::arg("threads") = 1, py::arg("functions") = nullptr);
}
