// Symbol files with arbitrary contents: opened, saved and opened again.  What
// the second reading gives must be what the first one gave.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rfsym::fuzz::fail;
  rfsym::resetEngine();
  const std::string in = rfsym::fuzz::workFile("input.sym");
  const std::string out = rfsym::fuzz::workFile("output.sym");
  rfsym::fuzz::writeFile(in, std::string(reinterpret_cast<const char*>(data), size));

  int set = -1;
  if (openSymbols(in.c_str(), &set) != RFSYM_OK) fail("openSymbols");
  char message[300];
  // A failed line leaves no code; the last line may leave a warning, or the
  // division by zero that a file line is stored with.
  const int code = getLastErrorMsg(message, sizeof message);
  if (code != 0 && code != 8 && code != 20 && !(code >= 101 && code <= 109))
    fail("reading left code %d (%s)", code, message);
  const auto first = rfsym::fuzz::readSet(set, true);
  const auto units = rfsym::fuzz::readUnits(set);
  for (const auto& s : first)
    if (s.name.empty()) fail("a line made a symbol without a name");

  if (saveAsSymbols(set, out.c_str()) != RFSYM_OK) fail("saveAsSymbols");
  if (saveSymbols(set) != RFSYM_OK) fail("saveSymbols");
  int again = -1;
  if (openSymbols(out.c_str(), &again) != RFSYM_OK) fail("the reopen failed");
  rfsym::fuzz::expectSameSymbols(first, rfsym::fuzz::readSet(again, true), "save and reopen");
  if (rfsym::fuzz::readUnits(again) != units) fail("the unit codes changed");

  // Reloading reads the saved file into the first set as well.
  if (reloadSymbols(set) != RFSYM_OK) fail("reloadSymbols");
  rfsym::fuzz::expectSameSymbols(first, rfsym::fuzz::readSet(set, true), "reload");
  return 0;
}
