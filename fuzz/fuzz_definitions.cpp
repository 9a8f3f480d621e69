// Symbol definitions from arbitrary text: a script of adds, redefinitions,
// insertions and other edits, then a recalculation, a save and a reload.  The
// file read back must hold the same names, expressions and values.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/codes.h"
#include "fuzz_support.h"
#include "symbols/symbol_list.h"

namespace {

using rfsym::fuzz::Script;

double frequency() { return 2.5; }

// Values a host hands to setSymbolValue, chosen by one byte.
const double kValues[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 1e300, -1e-300,
                          123456789012345678.0, 5e-324};

// One edit of the script: the byte after the one that chose it gives a
// position from -2 to 9 (or the unit codes), the next fields the texts.
using Edit = void (*)(int set, int position, const std::string& head, Script& script);

const Edit kEdits[] = {
    [](int set, int, const std::string&, Script& s) {
      std::string n = s.take(), x = s.take();
      addSymbol(set, n.c_str(), x.c_str());
    },
    [](int set, int, const std::string&, Script& s) { setCurrentSymbol(set, s.take().c_str()); },
    [](int set, int position, const std::string&, Script& s) {
      std::string n = s.take(), x = s.take();
      insertSymbolBefore(set, position, n.c_str(), x.c_str());
    },
    [](int set, int position, const std::string&, Script& s) {
      std::string n = s.take(), x = s.take();
      insertSymbolAfter(set, position, n.c_str(), x.c_str());
    },
    [](int set, int, const std::string&, Script& s) {
      std::string n = s.take(), x = s.take();
      insertSymbolBeforeCurrent(set, n.c_str(), x.c_str());
    },
    [](int set, int position, const std::string&, Script&) { findCurrentSymbolX(set, position); },
    [](int set, int, const std::string&, Script&) { deleteCurrentSymbol(set); },
    [](int set, int position, const std::string&, Script&) {
      setSymbolValueX(set, position, kValues[static_cast<unsigned>(position + 2) % 10]);
    },
    [](int set, int, const std::string&, Script& s) {
      std::string n = s.take(), x = s.take();
      setSymbolExpression(set, n.c_str(), x.c_str());
    },
    [](int set, int, const std::string&, Script&) { newSymbolAfterCurrent(set); },
    [](int set, int, const std::string& head, Script&) {
      int units[RFSYM_UNIT_COUNT];
      for (std::size_t i = 0; i < RFSYM_UNIT_COUNT; ++i)
        units[i] = head.size() > 2 + i ? static_cast<signed char>(head[2 + i]) * 1000003 : -1;
      setSymbolUnit(set, units);
    },
    [](int set, int, const std::string&, Script& s) { findCurrentSymbol(set, s.take().c_str()); },
};

void edit(int set, Script& script) {
  const std::string head = script.take();
  const unsigned choice = head.empty() ? 0 : static_cast<unsigned char>(head[0]);
  const int position = head.size() > 1 ? static_cast<unsigned char>(head[1]) % 12 - 2 : 0;
  kEdits[choice % (sizeof kEdits / sizeof kEdits[0])](set, position, head, script);
}

// The set after each edit as a host sees it: names, expressions, values to
// the bit, the current symbol and the last error with its message.
std::string stateOf(int set) {
  std::string s;
  for (const rfsym::fuzz::SymbolView& v : rfsym::fuzz::readSet(set, true)) {
    char bits[24];
    std::snprintf(bits, sizeof bits, "%016llx", static_cast<unsigned long long>([&] {
                    std::uint64_t b;
                    std::memcpy(&b, &v.value, sizeof b);
                    return b;
                  }()));
    s += v.name + "=" + v.expression + "(" + bits + ") ";
  }
  int current = -1;
  getCurrentSymbolIndex(set, &current);
  char message[300];
  const rfsym::Engine& e = rfsym::defaultEngine();
  rfsym::engine::composeMessage(e.error.last, e.error.name, message, sizeof message);
  return s + "@" + std::to_string(current) + " " + std::to_string(e.error.last) + " " + message;
}

// The script run from a fresh engine, recalculating as mode says, with the
// state after every edit.
std::vector<std::string> runScript(const std::uint8_t* data, std::size_t size,
                                   rfsym::symbols::PassMode mode, const std::string& path,
                                   int& set) {
  using rfsym::fuzz::fail;
  rfsym::resetEngine();
  rfsym::defaultEngine().passMode = mode;
  FreqFunction(frequency);
  ::unlink(path.c_str());
  set = -1;
  if (openSymbols(path.c_str(), &set) != RFSYM_OK) fail("openSymbols");
  std::vector<std::string> states;
  Script script(rfsym::fuzz::splitFields(data, size));
  for (int edits = 0; !script.done() && edits < 64; ++edits) {
    edit(set, script);
    states.push_back(stateOf(set));
  }
  return states;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rfsym::fuzz::fail;
  using rfsym::symbols::PassMode;
  // The set is bound to the file it is saved to, so that both readings find
  // their frequency tables beside the same name.
  const std::string path = rfsym::fuzz::workFile("definitions.sym");
  static const bool table = (rfsym::fuzz::writeFile(rfsym::fuzz::workFile("definitions.fr1"),
                                                    "1 5\n3 7\n"), true);
  static_cast<void>(table);
  // The engine as it recalculates, held against the one that reads every
  // expression as text at every full pass.
  int set = -1;
  const std::vector<std::string> reference = runScript(data, size, PassMode::kInterpreted, path, set);
  const std::vector<std::string> states = runScript(data, size, PassMode::kIncremental, path, set);
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i] != reference[i])
      fail("edit %zu: the recalculation differs\n  %s\n  %s", i, states[i].c_str(),
           reference[i].c_str());

  // Every edit keeps the set able to recalculate.
  char message[300];
  getLastErrorMsg(message, sizeof message);
  recalculateSymbols(set);
  const int code = getLastErrorMsg(message, sizeof message);
  if (code != 0 && code != 20 && !(code >= 101 && code <= 109))
    fail("the set no longer recalculates: code %d (%s)", code, message);

  const std::vector<rfsym::fuzz::SymbolView> before = rfsym::fuzz::readSet(set, false);
  const std::vector<int> units = rfsym::fuzz::readUnits(set);
  if (saveAsSymbols(set, path.c_str()) != RFSYM_OK) fail("the save failed");
  int reread = -1;
  if (openSymbols(path.c_str(), &reread) != RFSYM_OK) fail("the reopen failed");
  rfsym::fuzz::expectSameSymbols(before, rfsym::fuzz::readSet(reread, true), "save and reload");
  if (rfsym::fuzz::readUnits(reread) != units) fail("the unit codes changed");
  return 0;
}
