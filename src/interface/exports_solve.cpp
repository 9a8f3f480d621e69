// Goal seeking: the value of one symbol that brings another to a target,
// found by bracketing with TOMS 748 at the engine's frequency.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <boost/math/tools/toms748_solve.hpp>

#include "engine/codes.h"
#include "language/number.h"
#include "interface/guard.h"
#include "interface/number_definition.h"
#include "interface/on_set.h"
#include "rfsym.h"
#include "symbols/symbols.h"

using rfsym::Engine;
using namespace rfsym::interface;
namespace symbols = rfsym::symbols;
using symbols::Symbol;

namespace {

// A symbol the solver may vary holds a number and nothing else: its
// expression, up to a comment, is one signed decimal number.  Its value is
// then the number, and a value written back in its place keeps the rest of
// the definition.
bool plainNumber(const Symbol& s) {
  std::string_view t = withoutComment(s.expression);
  if (t.empty()) return false;
  double ignored = 0.0;
  const char* end = rfsym::parseLeadingNumber(t.data(), t.data() + t.size(), true, ignored);
  return end == t.data() + t.size() && end != t.data();
}

// An evaluation of the target that failed; its reason is in the last error.
struct TrialFailed {};

// The target's distance from the goal as a function of the varied value.
// The first trial evaluates from the first symbol, so that every symbol
// stands at the engine's frequency; later ones from the varied symbol on.
class Trial {
 public:
  Trial(Engine& e, Symbol* varied, const Symbol* target, double goal)
      : e_(e), varied_(varied), target_(target), goal_(goal) {}

  double operator()(double x) {
    ++count_;
    varied_->value = x;
    Symbol* start = first_ ? e_.list().first : varied_->next;
    first_ = false;
    if (symbols::evaluatePinned(e_, start, varied_, target_) != 0) {
      failedAt_ = x;
      throw TrialFailed{};
    }
    double y = target_->value;
    if (!std::isfinite(y)) {  // a kept line without a value: no number to compare
      failedAt_ = x;
      e_.error.recordName(target_->name);
      e_.error.set(rfsym::engine::kOutOfRange);
      e_.error.diag.symbol = target_->name;
      throw TrialFailed{};
    }
    reached_ = y;
    return y - goal_;
  }

  double failedAt() const { return failedAt_; }
  double reached() const { return reached_; }
  int count() const { return count_; }

 private:
  Engine& e_;
  Symbol* varied_;
  const Symbol* target_;
  double goal_;
  bool first_ = true;
  double failedAt_ = 0.0;
  double reached_ = 0.0;
  int count_ = 0;
};

// The values of the symbols from the first through last, to put back.
class SavedValues {
 public:
  SavedValues(Engine& e, const Symbol* last) : e_(e) {
    for (Symbol* s = e.list().first; s; s = s->next) {
      values_.push_back(s->value);
      if (s == last) break;
    }
  }
  void restore() {
    std::size_t i = 0;
    for (Symbol* s = e_.list().first; s && i < values_.size(); s = s->next) s->value = values_[i++];
  }

 private:
  Engine& e_;
  std::vector<double> values_;
};

// Gives the varied symbol the solution as its number, keeping its comment,
// and recalculates the set; the outcome of that stays in the last error.
void keepSolution(Engine& e, Symbol* varied, double x) {
  std::string text = numberKeepingComment(varied->expression, x);
  symbols::setExpressionText(e, *varied, text);
  varied->value = x;
  symbols::recalculateAll(e);
}

int refuse(Engine& e, int code, std::string_view name) {
  e.error.diag.clear();
  e.error.recordName(name);
  e.error.diag.symbol = std::string(name);
  e.error.set(code);
  return kFailed;
}

bool finite(double x) { return std::isfinite(x); }

int solve(Engine& e, std::string_view targetName, double goal, std::string_view variedName,
          double lower, double upper, double tolerance, int flags, double* value, int* iterations,
          double* reached) {
  Symbol* target = symbols::findSymbol(e, targetName);
  Symbol* varied = symbols::findSymbol(e, variedName);
  for (auto [s, n] : {std::pair{target, targetName}, std::pair{varied, variedName}}) {
    if (!s) {
      refuse(e, kUndefined, n);
      return kNoSymbol;
    }
  }
  if (!finite(goal) || !finite(lower) || !finite(upper) || !(lower < upper) ||
      !finite(tolerance) || tolerance < 0.0)
    return refuse(e, kOutOfRange, variedName);
  // A target before the varied symbol cannot see it.
  if (target == varied || !plainNumber(*varied) ||
      symbols::indexOfSymbol(e, target) < symbols::indexOfSymbol(e, varied))
    return refuse(e, kNotVaried, variedName);

  SavedValues saved(e, target);
  Trial f(e, varied, target, goal);
  const double kept = varied->value;
  double x = 0.0;
  int status = kOk;
  try {
    double fa = f(lower), fb = f(upper);
    if (fa == 0.0 || fb == 0.0) {
      x = fa == 0.0 ? lower : upper;
    } else if ((fa < 0.0) == (fb < 0.0)) {
      status = refuse(e, kNotBracketed, targetName);
    } else {
      boost::math::tools::eps_tolerance<double> tight(std::numeric_limits<double>::digits - 2);
      auto done = [&](double a, double b) { return std::fabs(b - a) <= tolerance || tight(a, b); };
      // The two ends and the value given back are trials too.
      std::uintmax_t used = RFSYM_SOLVE_MAX_ITERATIONS - 3;
      auto trial = [&f](double v) { return f(v); };  // the solver copies what it is given
      std::pair<double, double> r =
          boost::math::tools::toms748_solve(trial, lower, upper, fa, fb, done, used);
      x = r.first + (r.second - r.first) / 2;
      if (used >= RFSYM_SOLVE_MAX_ITERATIONS - 3 && !done(r.first, r.second)) {
        status = refuse(e, kNoConvergence, targetName);
      } else {
        f(x);  // the target at the value given back
      }
    }
  } catch (const TrialFailed&) {
    status = kFailed;
    x = f.failedAt();
  }
  *iterations = f.count();
  *value = x;
  if (status == kOk && reached) *reached = f.reached();
  varied->value = kept;
  saved.restore();
  if (status == kOk && (flags & RFSYM_SOLVE_KEEP)) keepSolution(e, varied, x);
  return status;
}

}  // namespace

extern "C" {

int rfsym_solveSymbol(rfsym_engine* h, int set, const char* target, double goal, const char* varied,
                      double lower, double upper, double tolerance, int flags, double* value,
                      int* iterations, double* reached) {
  if (!value || !iterations || (flags & ~RFSYM_SOLVE_KEEP) != 0) return misuse();
  return onSetChanging(h, set, [&](Engine& e) {
    return solve(e, textOf(target), goal, textOf(varied), lower, upper, tolerance, flags, value,
                 iterations, reached);
  });
}

}  // extern "C"
