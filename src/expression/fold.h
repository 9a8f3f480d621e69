// The arithmetic of a level's fold, shared by the operation list's passes
// and the streaming fold of compiled programs, so that both give the same
// bits from the same operands.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/codes.h"
#include "language/limits.h"

namespace rfsym::expression {

using engine::kDivisionByZero;
using engine::kOutOfRange;

inline constexpr int kNotThisPass = -1;

// A negative base needs a whole exponent.  The magnitude is compared with
// its truncation to a 32-bit integer; a magnitude beyond that range
// truncates to the integer's lowest value and so counts as fractional, a
// NaN magnitude compares false and does not.
inline bool hasFraction(double exponent) {
  double magnitude = std::fabs(exponent);
  if (std::isnan(magnitude)) return false;
  if (magnitude >= 2147483648.0) return true;
  return magnitude - static_cast<std::int32_t>(magnitude) > 0;
}

// power -> base "^" exponent; 0 to any power is 0, a negative power is the
// reciprocal of the positive one unless that is 0.
inline int foldPower(char mark, double base, double& exponent) {
  if (mark != '^') return kNotThisPass;
  if (base < 0 && hasFraction(exponent)) return kOutOfRange;
  if (base == 0) {
    exponent = base;
  } else if (exponent >= 0) {
    exponent = std::pow(base, exponent);
  } else {
    double t = std::pow(base, std::fabs(exponent));
    exponent = t == 0 ? t : 1 / t;
  }
  return 0;
}

// product -> left ("*" | "/") right; a divisor that is 0 or not a number
// stops the evaluation.
inline int foldProduct(char mark, double left, double& right) {
  if (mark == '*') {
    right = left * right;
    return 0;
  }
  if (mark != '/') return kNotThisPass;
  if (right == 0 || std::isnan(right)) return kDivisionByZero;
  right = left / right;
  return 0;
}

// Pass 3's step: "!" sets the running value, "+" and "-" add to it or to
// the argument being filled, "," starts the next of at most
// kMaxExtraArguments more arguments; any other mark (the group node being
// reduced) adds nothing.
inline void addTerm(double* arguments, double& running, int& count, char mark, double value) {
  double& target = count > 0 ? arguments[count - 1] : running;
  switch (mark) {
    case '!': running = value; break;
    case '+': target += value; break;
    case '-': target -= value; break;
    case ',':
      if (count < kMaxExtraArguments) arguments[count++] = value;
      break;
    default: break;
  }
}

// The term being built by the one-pass fold: its factors so far joined by
// "*" and "/", and the factor being raised by "^".
struct Term {
  char mark;          // the mark that opened the term
  char joint = 0;     // "*" or "/" before the factor; 0 for the first one
  double value = 0.0; // the factors before the current one
  double factor;
};

// The current factor joins the term; a divisor that is 0 or not a number
// fails.
inline bool closeFactor(Term& t) {
  if (t.joint == 0) {
    t.value = t.factor;
  } else if (t.joint == '*') {
    t.value = t.value * t.factor;
  } else {
    if (t.factor == 0 || std::isnan(t.factor)) return false;
    t.value = t.value / t.factor;
  }
  return true;
}

}  // namespace rfsym::expression
