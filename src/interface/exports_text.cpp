// The exports of the expression text services: evaluation with bound
// parameters, typing, whole-name search and replace, dependants, reduction.
#include <algorithm>
#include <string>
#include <string_view>

#include "expression/expression.h"
#include "engine/codes.h"
#include "language/number.h"
#include "engine/diagnostics.h"
#include "interface/guard.h"
#include "interface/on_set.h"
#include "engine/set_table.h"
#include "rfsym.h"
#include "textservices/textservices.h"

using rfsym::Engine;
using namespace rfsym::interface;
namespace text = rfsym::textservices;

namespace {

// The evaluate exports: set first, then the blank test on the text as given,
// then the bound text is evaluated.
template <class Bind>
int evaluateBound(rfsym_engine* h, int set, const char* expression, double* result, Bind&& bind) {
  return onSet(h, set, [&](Engine& e) {
    if (rfsym::expression::isBlankText(expression)) return rfsym::engine::refuseBlank(e);
    std::string_view given(expression);
    std::string bound = bind(given);
    int status = text::calculate(e, bound, result);
    // A place in a text that binding changed is no place in the caller's.
    if (e.error.diag.offset >= 0 && bound != given) e.error.diag.offset = -1;
    return status;
  });
}

}  // namespace

extern "C" {

// One parameter bound by name.
int rfsym_evaluateExpression(rfsym_engine* h, int set, const char* expression, const char* name, double value,
                       double* result) {
  if (!result) return misuse();
  return evaluateBound(h, set, expression, result, [&](std::string_view given) {
    return text::substituteParameter(given, text::trimmed(textOf(name)),
                                     rfsym::valueToText(value));
  });
}

// count parameters bound in array order; the arrays are read only for count > 0.
int rfsym_evaluateExpressionMP(rfsym_engine* h, int set, const char* expression, int count,
                         const char* const* names, const double* values, double* result) {
  if (!result || (count > 0 && (!names || !values))) return misuse();
  return evaluateBound(h, set, expression, result, [&](std::string_view given) {
    return text::bindParameters(given, count, names, values);
  });
}

// The type of a text; the text itself is never evaluated.
int rfsym_typeExpression(rfsym_engine* h, int set, const char* expression, int* type) {
  if (!expression || !type) return misuse();
  return onSet(h, set, [&](Engine& e) {
    *type = text::expressionType(expression, &e.functions);
    return static_cast<int>(kOk);
  });
}

// 0 when the text uses the name, 31 when not: an answer, not an error.
int rfsym_inExpression(rfsym_engine* h, int set, const char* name, const char* expression) {
  return onSet(h, set, [&](Engine&) {
    return text::containsName(textOf(expression), textOf(name)) ? kOk : kNo;
  });
}

// The result needs two spare bytes; the buffer is written only on success.
int rfsym_replaceExpression(rfsym_engine* h, int set, const char* oldName, const char* newName,
                      const char* expression, char* buffer, int size) {
  if (!buffer) return misuse();
  return onSet(h, set, [&](Engine&) {
    text::Replacement r =
        text::replaceName(textOf(expression), textOf(oldName), textOf(newName));
    if (!r.replaced) return static_cast<int>(kNo);
    // A size below 2 leaves no room for any result.
    if (size < 2 || r.text.size() >= static_cast<std::size_t>(size) - 1)
      return static_cast<int>(kNoSymbol);
    fillBuffer(buffer, static_cast<std::size_t>(size), r.text);
    return static_cast<int>(kOk);
  });
}

// The buffer holds length + 1 bytes; a list cut to length characters is
// reported by a negative count.  A negative length writes nothing and counts
// as length 0.
int rfsym_getSymbolDependency(rfsym_engine* h, int set, const char* name, char* buffer, int length, int* count) {
  if (!count || (!buffer && length >= 0)) return misuse();
  return onSet(h, set, [&](Engine& e) {
    std::size_t room = static_cast<std::size_t>(std::max(length, 0));
    if (length >= 0) buffer[0] = '\0';
    text::Dependants d = text::dependants(e, textOf(name));
    if (d.count > 0 && length >= 0) {
      fillBuffer(buffer, room, d.list);
      if (d.list.size() >= room) buffer[room] = '\0';
    }
    *count = d.count > 0 && d.list.size() > room ? -d.count : d.count;
    return static_cast<int>(kOk);
  });
}

// No set is selected: the record depends on the text alone.  A size of 0
// or less writes nothing.
int rfsym_reduceExpression(rfsym_engine* h, int, const char* expression, char* buffer, int size) {
  if (size <= 0) return kOk;
  if (!expression || !buffer) return misuse();
  return guarded(h, [&](Engine&) -> int {
    std::size_t room = static_cast<std::size_t>(size);
    std::string record = text::reduceRecord(expression);
    fillBuffer(buffer, room, std::string_view(record).substr(0, room - 1));
    return kOk;
  });
}

}  // extern "C"
