// Frequency tables and the host's frequency, for the expression engine and
// the set registry.
#pragma once

#include <string>

namespace rfsym {
struct Engine;
}

namespace rfsym::frequency {

// The host callback's frequency, or 0 without a callback.
double currentFrequency(Engine& e);

// The value of FREQTAB(n, c) in the current set.  A failing lookup gives 0
// and leaves 100 plus its code in the last error; it never fails the call.
double evaluateFreqTab(Engine& e, double n, double c);

// Releases every table of the current set's cache.
void clearFreqTables(Engine& e);

// The file of table n of the current set.
std::string freqFileName(Engine& e, int n);

}  // namespace rfsym::frequency
