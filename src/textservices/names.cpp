// Whole-name search and replace in expression text, and the dependants of a
// symbol.
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "language/names.h"
#include "textservices/textservices.h"

namespace rfsym::textservices {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

struct Occurrence {
  std::size_t at = kNone;  // where the name stands; kNone when nowhere
  bool whole = false;      // delimited on both sides
};

// The next occurrence of name at or after from; an empty name occurs nowhere.
Occurrence nextOccurrence(std::string_view text, std::string_view name, std::size_t from) {
  Occurrence o;
  if (name.empty()) return o;
  o.at = text.find(name, from);
  if (o.at == kNone) return o;
  std::size_t after = o.at + name.size();
  o.whole = (o.at == 0 || isWholeNameDelimiter(text[o.at - 1])) &&
            (after == text.size() || isWholeNameDelimiter(text[after]));
  return o;
}

}  // namespace

// The left-hand side of a definition and a ";" comment are not looked at.
std::string_view preparedText(std::string_view expression) {
  std::string_view text = expression;
  if (std::size_t eq = text.find('='); eq != kNone) text = trimmed(text.substr(eq + 1));
  if (std::size_t semi = text.find(';'); semi != kNone) text = trimmed(text.substr(0, semi));
  return text;
}

// Occurrences never overlap: the search goes on after each one.
bool containsName(std::string_view expression, std::string_view name) {
  std::string_view text = preparedText(expression);
  for (Occurrence o = nextOccurrence(text, name, 0); o.at != kNone;
       o = nextOccurrence(text, name, o.at + name.size()))
    if (o.whole) return true;
  return false;
}

// The new name goes in without parentheses; parts of longer names stay.
Replacement replaceName(std::string_view expression, std::string_view oldName,
                        std::string_view newName) {
  Replacement r;
  if (oldName == newName) return r;
  std::string_view text = preparedText(expression);
  std::size_t from = 0;
  for (Occurrence o = nextOccurrence(text, oldName, 0); o.at != kNone;
       o = nextOccurrence(text, oldName, from)) {
    std::size_t after = o.at + oldName.size();
    if (o.whole) {
      r.text.append(text.substr(from, o.at - from));
      r.text.append(newName);
      r.replaced = true;
    } else {
      r.text.append(text.substr(from, after - from));
    }
    from = after;
  }
  r.text.append(text.substr(from));
  return r;
}

// Only the symbols after the named one can use it, and only direct uses count.
Dependants dependants(Engine& e, std::string_view name) {
  Dependants d;
  const symbols::Symbol* s = e.list().first;
  while (s && s->name != name) s = s->next;
  for (s = s ? s->next : nullptr; s; s = s->next) {
    if (!containsName(s->expression, name)) continue;
    if (!d.list.empty()) d.list += ',';
    d.list += s->name;
    ++d.count;
  }
  return d;
}

}  // namespace rfsym::textservices
