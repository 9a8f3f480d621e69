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

// The value of FREQTAB(n, c) in the current set (c is 1 when the call has
// one argument).  A failing lookup gives 0 and leaves 100 plus its code in
// the last error; it never fails the call.  Only memory exhaustion while a
// table is created or read escapes, as std::bad_alloc.
// warned tells whether this lookup failed; the table file it tried is then
// the engine's last warning file.
double evaluateFreqTab(Engine& e, double n, double c, bool& warned);
double evaluateFreqTab(Engine& e, double n, double c);

// The first and the last frequency of table n of the current set, read into
// its cache as FREQTAB reads it.  A table result code: 0 with first and
// last set; 2 for a negative n; 1 and 4 to 7 as reading the file gives
// them, 5 also for a table whose rows hold one number.
int tableRange(Engine& e, int n, double& first, double& last);

// Releases every table of the current set's cache.
void clearFreqTables(Engine& e);

// The file of table n (n >= 0) of the current set: the set's file name
// without its extension, then ".fr" and n.
std::string freqFileName(Engine& e, int n);

}  // namespace rfsym::frequency
