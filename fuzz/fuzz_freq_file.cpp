// Frequency files with arbitrary contents, looked up through FREQTAB at a
// frequency the input chooses.  FREQTAB never fails an evaluation, a cached
// table answers as the file did, and a reload reads the file the same way.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.h"

namespace {

const double kFrequencies[] = {0.0, 0.5, 1.0, 2.0, 3.0, 1e9, -1.0,
                               std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e-300};
double currentFrequency = 0;
double frequency() { return currentFrequency; }

// The value of FREQTAB(3, column), with the warning it left.
double lookUp(int set, const char* column, int& code) {
  const std::string text = std::string("FREQTAB(3,") + column + ")";
  double v = -1;
  if (calculateExpression(set, text.c_str(), &v) != RFSYM_OK)
    rfsym::fuzz::fail("%s failed the evaluation", text.c_str());
  char message[300];
  code = getLastErrorMsg(message, sizeof message);
  if (code != 0 && !(code >= 101 && code <= 109) )
    rfsym::fuzz::fail("%s left code %d", text.c_str(), code);
  if (code != 0 && !rfsym::fuzz::sameBits(v, 0.0)) rfsym::fuzz::fail("a failed lookup gave %g", v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using rfsym::fuzz::fail;
  if (size == 0) return 0;
  rfsym::resetEngine();
  currentFrequency = kFrequencies[data[0] % 10];
  if (data[0] >= 10 * 16) currentFrequency = (data[0] - 160) * 0.25;  // in and between rows
  FreqFunction(frequency);
  rfsym::fuzz::writeFile(rfsym::fuzz::workFile("table.fr3"),
                         std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  int set = -1;
  if (openSymbols(rfsym::fuzz::workFile("table.sym").c_str(), &set) != RFSYM_OK) fail("open");

  const char* columns[] = {"1", "0", "2", "7", "0-1", "1e300", "SQRT(0-1)"};
  double first[7];
  int codes[7];
  for (int i = 0; i < 7; ++i) first[i] = lookUp(set, columns[i], codes[i]);
  // Once read, the table answers from memory as it did; after a reload the
  // file is read again with the same outcome.
  for (int round = 0; round < 2; ++round) {
    if (round == 1 && reloadSymbols(set) != RFSYM_OK) fail("reloadSymbols");
    for (int i = 0; i < 7; ++i) {
      int code = 0;
      double v = lookUp(set, columns[i], code);
      if (!rfsym::fuzz::sameBits(v, first[i]))
        fail("FREQTAB(3,%s) was %.17g, then %.17g", columns[i], first[i], v);
      // A one-column file reports "empty" once and then keeps its rows.
      if (code != codes[i] && !(codes[i] == 105 && (code == 109 || code == 0)))
        fail("FREQTAB(3,%s) left %d, then %d", columns[i], codes[i], code);
    }
  }
  return 0;
}
