// Symbol definitions from arbitrary text: a script of adds, redefinitions,
// insertions and other edits, then a recalculation, a save and a reload.  The
// file read back must hold the same names, expressions and values.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

double frequency() { return 2.5; }

// Values a host hands to setSymbolValue, chosen by one byte.
const double kValues[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 1e300, -1e-300,
                          123456789012345678.0, 5e-324};

// Reads the fields of the script one after another; missing ones are empty.
class Script {
 public:
  explicit Script(std::vector<std::string> fields) : fields_(std::move(fields)) {}
  bool done() const { return next_ >= fields_.size(); }
  std::string take() { return done() ? std::string() : fields_[next_++]; }

 private:
  std::vector<std::string> fields_;
  std::size_t next_ = 0;
};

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
      int units[5];
      for (std::size_t i = 0; i < 5; ++i)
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rfsym::fuzz::fail;
  rfsym::resetEngine();
  FreqFunction(frequency);
  // The set is bound to the file it is saved to, so that both readings find
  // their frequency tables beside the same name.
  const std::string path = rfsym::fuzz::workFile("definitions.sym");
  static const bool table = (rfsym::fuzz::writeFile(rfsym::fuzz::workFile("definitions.fr1"),
                                                    "1 5\n3 7\n"), true);
  static_cast<void>(table);
  ::unlink(path.c_str());
  int set = -1;
  if (openSymbols(path.c_str(), &set) != RFSYM_OK) fail("openSymbols");
  Script script(rfsym::fuzz::splitFields(data, size));
  for (int edits = 0; !script.done() && edits < 64; ++edits) edit(set, script);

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
