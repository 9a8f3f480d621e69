// The diagnostics exports after a script of evaluations, definitions and
// recalculations on an engine of its own: the place of a problem lies inside
// the text it arose in, a blank text leaves nothing behind, a definition
// refused for its name or its form leaves no table file, and every text comes
// back cut, terminated and zero-filled for every buffer size, with nothing
// written past the buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using rfsym::fuzz::Script;

using rfsym::fuzz::fail;

double frequency(void*) { return 2.0; }

// The set every script starts from: its symbols use numbers, each other and
// three tables beside the set's file (a good one, a refused one, a missing one).
int makeSet(rfsym_engine* e) {
  using rfsym::fuzz::workFile;
  static const bool tables = [] {
    rfsym::fuzz::writeFile(workFile("diag.fr1"), "1 10 100\n2 20 200\n4 40 400\n");
    rfsym::fuzz::writeFile(workFile("diag.fr2"), "1 2\n2 3 4\n");
    return true;
  }();
  static_cast<void>(tables);
  int set = -1;
  if (rfsym_openSymbols(e, workFile("diag.sym").c_str(), &set) != RFSYM_OK) fail("open");
  const char* definitions[][2] = {{"a", "1.5"},          {"b", "a*2"},        {"t", "FREQTAB(1,2)"},
                                  {"c", "b/a;halves"},   {"d", "FREQ()*c"}};
  for (auto& d : definitions)
    if (rfsym_addSymbol(e, set, d[0], d[1]) != RFSYM_OK) fail("define %s", d[0]);
  return set;
}

const double kValues[] = {0.0, -2.5, 1e300, 0.1, 3.0, -1e-300, 7.0, 1.0 / 3.0};
const char* const kNames[] = {"a", "b", "c", "d", "t", "p"};

// A name for a definition: one of the set's own (so that some are refused
// as names that exist), or the next field.
std::string nameFrom(unsigned arg, Script& s) { return arg % 8 < 6 ? kNames[arg % 8] : s.take(); }

// What an edit gave and which text a place it leaves must lie in.
struct Step {
  const char* what = "";
  int status = 0;
  std::string text;         // the text handed in; a place lies inside it
  bool hasText = false;     // false: the export takes no text, so no place of its own
  bool definition = false;  // a definition export, which refuses some texts before reading them
  bool clears = true;       // an evaluation, a definition or a recalculation: it starts afresh
};

Step step(rfsym_engine* e, int set, Script& s) {
  const std::string head = s.take();
  const unsigned choice = head.empty() ? 0 : static_cast<unsigned char>(head[0]);
  const unsigned arg = head.size() > 1 ? static_cast<unsigned char>(head[1]) : 0;
  const int position = static_cast<int>(arg % 8) - 1;
  Step st;
  double out = 0;
  switch (choice % 11) {
    case 0:
      st = {"calculateExpression", 0, s.take(), true, false};
      st.status = rfsym_calculateExpression(e, set, st.text.c_str(), &out);
      break;
    case 1: {
      st = {"evaluateExpression", 0, s.take(), true, false};
      st.status = rfsym_evaluateExpression(e, set, st.text.c_str(), kNames[arg % 6],
                                           kValues[arg % 8], &out);
      break;
    }
    case 2: {
      st = {"evaluateExpressionMP", 0, s.take(), true, false};
      const char* names[] = {kNames[arg % 6], kNames[(arg / 6) % 6]};
      const double values[] = {kValues[arg % 8], kValues[(arg / 8) % 8]};
      st.status = rfsym_evaluateExpressionMP(e, set, st.text.c_str(), 2, names, values, &out);
      break;
    }
    case 3: {
      const std::string name = nameFrom(arg, s);
      st = {"addSymbol", 0, s.take(), true, true};
      st.status = rfsym_addSymbol(e, set, name.c_str(), st.text.c_str());
      break;
    }
    case 4: {
      // With no current symbol nothing is defined, and nothing starts afresh.
      int current = -1;
      const bool some = rfsym_getCurrentSymbolIndex(e, set, &current) == RFSYM_OK;
      st = {"setCurrentSymbol", 0, s.take(), true, true, some};
      st.status = rfsym_setCurrentSymbol(e, set, st.text.c_str());
      break;
    }
    case 5: {
      const std::string name = nameFrom(arg, s);
      st = {"insertSymbolBefore", 0, s.take(), true, true};
      st.status = rfsym_insertSymbolBefore(e, set, position, name.c_str(), st.text.c_str());
      break;
    }
    case 6:
      st = {"setSymbolExpression", 0, s.take(), true, true};
      st.status = rfsym_setSymbolExpression(e, set, kNames[arg % 6], st.text.c_str());
      break;
    case 7:
      st = {"recalculateSymbols", 0, {}, false, false};
      st.status = rfsym_recalculateSymbols(e, set);
      break;
    case 8:
      st = {"setSymbolValueX", 0, {}, false, false};
      st.status = rfsym_setSymbolValueX(e, set, position, kValues[arg % 8]);
      break;
    case 9:
      st = {"findCurrentSymbolX", 0, {}, false, false, false};
      st.status = rfsym_findCurrentSymbolX(e, set, position);
      break;
    default:
      // It recalculates only when it has a symbol to delete.
      st = {"deleteCurrentSymbol", 0, {}, false, false, false};
      st.status = rfsym_deleteCurrentSymbol(e, set);
      break;
  }
  return st;
}

// Reads one diagnostics text whole, then with every buffer size up to two
// past its length, and holds each reading to the buffer rule.
using TextExport = int (*)(rfsym_engine*, char*, int, int);

std::string readEverySize(rfsym_engine* e, TextExport read, int code, const char* what) {
  constexpr int kLarge = 2048;
  std::vector<char> whole(kLarge, '#');
  if (read(e, whole.data(), kLarge, code) != RFSYM_OK) fail("%s refused a large buffer", what);
  const void* zero = std::memchr(whole.data(), '\0', kLarge);
  if (!zero) fail("%s: no terminating zero in %d bytes", what, kLarge);
  const std::string text(whole.data(), static_cast<std::size_t>(static_cast<const char*>(zero) - whole.data()));
  for (std::size_t i = text.size(); i < whole.size(); ++i)
    if (whole[i] != '\0') fail("%s: byte %zu after the text is not zeroed", what, i);

  constexpr int kGuard = 8;
  for (int size = 1; size <= static_cast<int>(text.size()) + 2 && size < kLarge; ++size) {
    std::vector<char> buffer(static_cast<std::size_t>(size + kGuard), '#');
    if (read(e, buffer.data(), size, code) != RFSYM_OK) fail("%s refused size %d", what, size);
    const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(size - 1));
    if (text.compare(0, kept, buffer.data(), kept) != 0)
      fail("%s with size %d is no prefix of '%s'", what, size, text.c_str());
    for (int i = static_cast<int>(kept); i < size; ++i)
      if (buffer[static_cast<std::size_t>(i)] != '\0')
        fail("%s with size %d: byte %d is not zero", what, size, i);
    for (int i = size; i < size + kGuard; ++i)
      if (buffer[static_cast<std::size_t>(i)] != '#')
        fail("%s with size %d wrote byte %d", what, size, i);
  }
  // A size below 1 or no buffer is misuse, and nothing is written.
  char untouched[4] = {'#', '#', '#', '#'};
  for (int size : {0, -1})
    if (read(e, untouched, size, code) != RFSYM_MISUSE || untouched[0] != '#')
      fail("%s with size %d is not misuse", what, size);
  if (read(e, nullptr, 16, code) != RFSYM_MISUSE) fail("%s with no buffer is not misuse", what);
  if (read(nullptr, untouched, 4, code) != RFSYM_MISUSE || untouched[0] != '#')
    fail("%s on no engine is not misuse", what);
  return text;
}

int readReason(rfsym_engine* e, char* b, int n, int code) { return rfsym_errorReason(e, code, b, n); }
int readSymbol(rfsym_engine* e, char* b, int n, int) { return rfsym_errorSymbol(e, b, n); }
int readFile(rfsym_engine* e, char* b, int n, int) { return rfsym_warningFile(e, b, n); }

// The stored expression of the named symbol, or nothing when there is none.
bool storedExpression(rfsym_engine* e, int set, const std::string& name, std::string& out) {
  std::vector<char> buffer(1100);
  if (rfsym_getSymbolExpression(e, set, name.c_str(), buffer.data(),
                                static_cast<unsigned>(buffer.size())) != RFSYM_OK)
    return false;
  out = buffer.data();
  return true;
}

bool isDefinitionRefusal(int code) {
  return code == 19 || code == 24 || code == 1 || code == 2 || code == 3 || code == 13;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rfsym_engine* e = rfsym_engine_new();
  if (!e) fail("rfsym_engine_new");
  rfsym_FreqFunction(e, frequency, nullptr);
  const int set = makeSet(e);
  Script script(rfsym::fuzz::splitFields(data, size));
  char message[300];
  // The step whose text the diagnostics belong to: the last one that
  // started afresh.  A step that stops before its work (no such set or
  // symbol) or does not evaluate leaves the diagnostics as they were.
  Step owner{"the set's definitions", 0, {}, false, false, true};
  for (int steps = 0; !script.done() && steps < 32; ++steps) {
    rfsym_getLastErrorMsg(e, message, sizeof message);  // the step's own code only
    const Step st = step(e, set, script);
    const bool reached = st.status != RFSYM_NO_SYMBOL && st.status != RFSYM_BAD_SET &&
                         st.status != RFSYM_MISUSE;
    if (st.clears && reached) owner = st;
    const int code = rfsym_getLastErrorMsg(e, message, sizeof message);

    int offset = -2;
    if (rfsym_errorPosition(e, &offset) != RFSYM_OK) fail("rfsym_errorPosition");
    if (rfsym_errorPosition(e, nullptr) != RFSYM_MISUSE) fail("rfsym_errorPosition(null)");
    if (rfsym_errorPosition(nullptr, &offset) != RFSYM_MISUSE) fail("errorPosition(no engine)");
    const std::string symbol = readEverySize(e, readSymbol, 0, "rfsym_errorSymbol");
    const std::string file = readEverySize(e, readFile, 0, "rfsym_warningFile");
    readEverySize(e, readReason, code, "rfsym_errorReason");
    const int otherCode = script.done() ? -7 : static_cast<signed char>(st.text.empty() ? 0 : st.text[0]) * 3;
    readEverySize(e, readReason, otherCode, "rfsym_errorReason (another code)");

    // A place lies inside the text it belongs to: the text handed to the
    // step that started afresh last, or, when the engine placed it in a
    // stored expression (a recalculation stopped there), the stored
    // expression of the symbol it names.
    const bool inStored = rfsym::fromHandle(e)->error.diag.inStored;
    if (offset < -1) fail("%s: place %d", st.what, offset);
    if (offset >= 0) {
      const auto at = static_cast<std::size_t>(offset);
      const bool inGiven = owner.hasText && at <= owner.text.size();
      std::string stored;
      // The symbol may be gone again when its insertion was undone.
      const bool inSymbol =
          inStored && (!storedExpression(e, set, symbol, stored) || at <= stored.size());
      if (inStored && symbol.empty())
        fail("%s: a place in a stored expression without a symbol", st.what);
      if (!inGiven && !inSymbol)
        fail("%s (code %d): place %d is neither in the %zu bytes given to %s nor in the "
             "expression of '%s' ('%s')", st.what, code, offset,
             owner.hasText ? owner.text.size() : 0, owner.what, symbol.c_str(), stored.c_str());
    }
    // A blank text is refused before it is read: nothing of an earlier
    // problem may stand beside its code.
    if (st.status == RFSYM_BLANK && (offset != -1 || !symbol.empty() || !file.empty()))
      fail("%s: a blank text left place %d, symbol '%s', file '%s'", st.what, offset,
           symbol.c_str(), file.c_str());
    // A definition refused for its name or form is not evaluated, so it
    // leaves no table file.
    if (st.definition && isDefinitionRefusal(code) && !file.empty())
      fail("%s refused with %d left the table file '%s'", st.what, code, file.c_str());
  }
  rfsym_engine_free(e);
  return 0;
}
