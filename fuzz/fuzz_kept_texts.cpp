// Host texts the engine keeps as programs, evaluated again and again between
// redefinitions, renames, insertions and deletions of the symbols they name.
// After every edit each text is evaluated three times on the engine that
// kept it (read, compiled, run from the kept program) and once on a fresh
// engine that holds the same set and has never seen the text: the answers
// must agree to the bit, the last error and its place included.  The same
// texts with a parameter bound must give what they give when the parameter
// is a symbol of that value, and the symbol's own value must not show
// through an occurrence the binding missed.  The frequency callback may
// itself evaluate a text on another set, which must see that set whatever
// runs around it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using rfsym::fuzz::Script;
using rfsym::fuzz::bitsOf;

using rfsym::fuzz::fail;

constexpr int kTexts = 4;
const char* const kNames[] = {"a", "b", "ab", "c", "p", "x_1"};
const double kValues[] = {0.0, -2.5, 1.0, 0.1, 1e300, 1.0 / 3.0, 7.0, -1e-300};

// The frequency callback.  In the reading mode it evaluates "k*2" on a set
// of its own engine that holds k=3 and nothing else, whatever set is being
// evaluated or recalculated around it.
struct Callback {
  rfsym_engine* engine = nullptr;  // null: the default engine
  int other = -1;
  bool reads = false;
};
Callback defaultCallback;

double answer(Callback& c) {
  if (!c.reads) return 2.0;
  double v = -1;
  const int status = c.engine ? rfsym_calculateExpression(c.engine, c.other, "k*2", &v)
                              : calculateExpression(c.other, "k*2", &v);
  if (status != RFSYM_OK || v != 6.0)
    fail("inside the frequency callback the set of k gave status %d, value %.17g", status, v);
  return 2.0;
}
double defaultFrequency() { return answer(defaultCallback); }
double userFrequency(void* user) { return answer(*static_cast<Callback*>(user)); }

// A name from the script: one of the set's usual names, or the field itself.
std::string nameFrom(unsigned arg, Script& s) { return arg % 8 < 6 ? kNames[arg % 8] : s.take(); }

// One edit of the set, on the default engine.
void edit(int set, Script& s) {
  const std::string head = s.take();
  const unsigned choice = head.empty() ? 0 : static_cast<unsigned char>(head[0]);
  const unsigned arg = head.size() > 1 ? static_cast<unsigned char>(head[1]) : 0;
  const int position = static_cast<int>(arg % 8) - 1;
  switch (choice % 9) {
    case 0: {  // a redefinition by name
      const std::string n = nameFrom(arg, s);
      setSymbolExpression(set, n.c_str(), s.take().c_str());
      break;
    }
    case 1: {  // a redefinition or a rename of the current symbol
      findCurrentSymbolX(set, position);
      setCurrentSymbol(set, s.take().c_str());
      break;
    }
    case 2: {
      const std::string n = nameFrom(arg, s);
      addSymbol(set, n.c_str(), s.take().c_str());
      break;
    }
    case 3: {
      const std::string n = nameFrom(arg, s);
      insertSymbolBefore(set, position, n.c_str(), s.take().c_str());
      break;
    }
    case 4:
      findCurrentSymbolX(set, position);
      deleteCurrentSymbol(set);
      break;
    case 5: setSymbolValueX(set, position, kValues[(arg / 8) % 8]); break;
    case 6: recalculateSymbols(set); break;
    case 7:
      findCurrentSymbolX(set, position);
      clearCurrentSymbol(set);
      break;
    default: {  // a rename by a definition of the same expression
      findCurrentSymbolX(set, position);
      char expression[1100];
      if (getCurrentSymbolExpression(set, expression, sizeof expression) == RFSYM_OK) {
        const std::string n = nameFrom(arg, s);
        setCurrentSymbol(set, (n + "=" + expression).c_str());
      }
      break;
    }
  }
}

// An evaluation's answer: status, value, last error with its message and
// place.  The last error is read (and so cleared) before and after.
std::string evaluation(rfsym_engine* e, int set, const std::string& text, const char* name,
                       double value) {
  char message[300];
  rfsym_getLastErrorMsg(e, message, sizeof message);
  double out = -4242.5;
  const int status = name ? rfsym_evaluateExpression(e, set, text.c_str(), name, value, &out)
                          : rfsym_calculateExpression(e, set, text.c_str(), &out);
  const int code = rfsym_getLastErrorMsg(e, message, sizeof message);
  int offset = -9;
  rfsym_errorPosition(e, &offset);
  char symbol[600];
  rfsym_errorSymbol(e, symbol, sizeof symbol);
  return std::to_string(status) + " " + bitsOf(out) + " " + std::to_string(code) + " '" +
         message + "' @" + std::to_string(offset) + " '" + symbol + "'";
}

std::vector<rfsym::fuzz::SymbolView> symbolsOf(rfsym_engine* e, int set) {
  std::vector<rfsym::fuzz::SymbolView> symbols;
  int count = 0;
  rfsym_getSymbolsCount(e, set, &count);
  std::vector<char> name(600), expression(1100);
  for (int i = 0; i < count; ++i) {
    rfsym::fuzz::SymbolView v;
    rfsym_getSymbolName(e, set, i, name.data(), static_cast<int>(name.size()));
    rfsym_getSymbolExpressionX(e, set, i, expression.data(), static_cast<unsigned>(expression.size()));
    rfsym_getSymbolValueX(e, set, i, &v.value);
    v.name = name.data();
    v.expression = expression.data();
    symbols.push_back(v);
  }
  return symbols;
}

bool sameValues(const std::vector<rfsym::fuzz::SymbolView>& a,
                const std::vector<rfsym::fuzz::SymbolView>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || !rfsym::fuzz::sameBits(a[i].value, b[i].value)) return false;
  return true;
}

// Whether the text binds a parameter the way a symbol of that value would
// be seen: symbol(name) reaches the symbol instead, a long text may be cut
// differently once the value's text is put in, and the binding drops a "="
// with the text before it kept unbound, where a plain evaluation refuses it.
// Blanks go only after the binding, so blanks between two bytes of names or
// numbers ("P ab") would join them into one token unbound but into a call
// bound, and blanks between a name and "(" ("p (p)") make a call of the
// name unbound but bind it; texts whose other blanks all touch an operator
// or a parenthesis are safe.
bool bindsLikeSymbol(const std::string& text) {
  if (text.size() > 200 || text.find('=') != std::string::npos) return false;
  std::string upper;
  for (char c : text) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper.find("SYMBOL") != std::string::npos) return false;
  const std::string body = text.substr(0, text.find(';'));
  auto joins = [](char c) {
    return !rfsym::fuzz::isBlank(c) && std::string("+-*/^(),").find(c) == std::string::npos;
  };
  for (std::size_t i = 0; i < body.size();) {
    if (!rfsym::fuzz::isBlank(body[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < body.size() && rfsym::fuzz::isBlank(body[end])) ++end;
    if (i > 0 && end < body.size() && joins(body[i - 1]) && (joins(body[end]) || body[end] == '('))
      return false;
    i = end;
  }
  return true;
}

// The set of k, which the reading callback evaluates in.
int openOther(rfsym_engine* e) {
  int other = -1;
  if (rfsym_newSymbols(e, &other) != RFSYM_OK || rfsym_addSymbol(e, other, "k", "3") != RFSYM_OK)
    fail("the set of k");
  return other;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rfsym::fuzz::workFile;
  static const bool table =
      (rfsym::fuzz::writeFile(workFile("kept.fr1"), "1 10 100\n2 20 200\n4 40 400\n"), true);
  static_cast<void>(table);
  const std::string path = workFile("kept.sym");
  rfsym::resetEngine();
  rfsym::defaultEngine().keepHostTexts = true;
  rfsym_engine* const kept = rfsym::toHandle(rfsym::defaultEngine());

  Script script(rfsym::fuzz::splitFields(data, size));
  const std::string mode = script.take();
  const bool reads = !mode.empty() && (mode[0] & 1);
  defaultCallback = Callback{nullptr, openOther(kept), reads};
  FreqFunction(defaultFrequency);

  int set = -1;
  ::unlink(path.c_str());
  if (openSymbols(path.c_str(), &set) != RFSYM_OK) fail("openSymbols");
  const char* start[][2] = {{"a", "1.5"}, {"b", "a*2"}, {"ab", "FREQ()+b"}, {"c", "FREQTAB(1,2)*a"}};
  for (auto& d : start)
    if (addSymbol(set, d[0], d[1]) != RFSYM_OK) fail("define %s", d[0]);

  std::vector<std::string> texts;
  for (int i = 0; i < kTexts && !script.done(); ++i) texts.push_back(script.take());
  const unsigned bind = mode.size() > 1 ? static_cast<unsigned char>(mode[1]) : 0;
  const char* const parameter = kNames[bind % 6];
  const double value = kValues[(bind / 8) % 8];

  for (int edits = 0; edits < 24; ++edits) {
    // The kept engine's answers, the first reading and two more.
    std::vector<std::string> answers;
    for (const std::string& t : texts) {
      const std::string first = evaluation(kept, set, t, nullptr, 0);
      for (int again = 0; again < 2; ++again)
        if (evaluation(kept, set, t, nullptr, 0) != first)
          fail("text '%s' evaluated again differs", t.c_str());
      const std::string bound = evaluation(kept, set, t, parameter, value);
      if (evaluation(kept, set, t, parameter, value) != bound)
        fail("text '%s' with %s bound evaluated again differs", t.c_str(), parameter);
      answers.push_back(first);
      answers.push_back(bound);
    }

    // A fresh engine with the same set, beside the same tables.  Symbols
    // after a failed edit keep stale values until the next recalculation, so
    // the kept set is recalculated when it differs (the texts stay kept).
    std::vector<rfsym::fuzz::SymbolView> held = symbolsOf(kept, set);
    bool namesUsable = true;
    for (const auto& s : held) namesUsable = namesUsable && !s.name.empty();
    rfsym_engine* fresh = rfsym_engine_new();
    if (!fresh) fail("rfsym_engine_new");
    Callback freshCallback{fresh, openOther(fresh), reads};
    rfsym_FreqFunction(fresh, userFrequency, &freshCallback);
    int copySet = -1;
    if (rfsym_openSymbols(fresh, path.c_str(), &copySet) != RFSYM_OK) fail("fresh open");
    rfsym_clearSymbols(fresh, copySet);
    bool built = namesUsable;
    for (const auto& s : held)
      if (built && rfsym_addSymbol(fresh, copySet, s.name.c_str(), s.expression.c_str()) != RFSYM_OK)
        built = false;
    if (built && !sameValues(held, symbolsOf(fresh, copySet))) {
      char message[300];
      recalculateSymbols(set);
      built = getLastErrorMsg(message, sizeof message) == 0 &&
              sameValues(symbolsOf(kept, set), symbolsOf(fresh, copySet));
      if (built) {  // the kept answers were read against the stale values: read them again
        answers.clear();
        for (const std::string& t : texts) {
          answers.push_back(evaluation(kept, set, t, nullptr, 0));
          answers.push_back(evaluation(kept, set, t, parameter, value));
        }
      }
    }
    if (built) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        const std::string now = evaluation(fresh, copySet, t, nullptr, 0);
        if (now != answers[2 * i])
          fail("text '%s': the kept engine gave\n  %s\na fresh one\n  %s", t.c_str(),
               answers[2 * i].c_str(), now.c_str());
        const std::string bound = evaluation(fresh, copySet, t, parameter, value);
        if (bound != answers[2 * i + 1])
          fail("text '%s' with %s bound: the kept engine gave\n  %s\na fresh one\n  %s",
               t.c_str(), parameter, answers[2 * i + 1].c_str(), bound.c_str());
      }
      // The parameter against a symbol of the same name that no other
      // symbol uses: bound while the symbol holds another value, every
      // occurrence the binding misses reads that other value, so the text
      // must give what it gives unbound once the symbol holds the bound one.
      if (rfsym_isSymbol(fresh, copySet, parameter) != RFSYM_OK)
        rfsym_addSymbol(fresh, copySet, parameter, "0");
      char message[300], users[8];
      int count = -1;
      rfsym_getLastErrorMsg(fresh, message, sizeof message);
      const double other = value == 42.0 ? 43.0 : 42.0;
      rfsym_getSymbolDependency(fresh, copySet, parameter, users, 0, &count);
      if (count == 0 && rfsym_setSymbolValue(fresh, copySet, parameter, other) == RFSYM_OK &&
          rfsym_getLastErrorMsg(fresh, message, sizeof message) == 0) {
        std::vector<std::pair<int, double>> boundAnswers;
        for (const std::string& t : texts) {
          double bound = -1;
          const int a = rfsym_evaluateExpression(fresh, copySet, t.c_str(), parameter, value, &bound);
          boundAnswers.emplace_back(a, bound);
        }
        rfsym_setSymbolValue(fresh, copySet, parameter, value);
        if (rfsym_getLastErrorMsg(fresh, message, sizeof message) == 0)
          for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& t = texts[i];
            if (!bindsLikeSymbol(t)) continue;
            double asSymbol = -2;
            const int b = rfsym_calculateExpression(fresh, copySet, t.c_str(), &asSymbol);
            const auto [a, bound] = boundAnswers[i];
            if (a != b || (a == RFSYM_OK && !rfsym::fuzz::sameBits(bound, asSymbol)))
              fail("'%s' with %s bound to %.17g gave %d (%.17g); with %s a symbol of that value, "
                   "%d (%.17g)", t.c_str(), parameter, value, a, bound, parameter, b, asSymbol);
          }
      }
    }
    rfsym_engine_free(fresh);
    if (script.done()) break;
    edit(set, script);
  }
  return 0;
}
