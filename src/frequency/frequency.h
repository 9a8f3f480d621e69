// Frequency tables and the host's frequency, for the expression engine and
// the set registry.
#pragma once

#include <string>

namespace rfsym {
struct Engine;
}

namespace rfsym::frequency {

// The host callback's frequency in f, or 0 without a callback.  False,
// with f 0, when the host gave none, which fails the evaluation that asked:
// the last error is 29 when kMaxCallbackDepth callbacks run one inside
// another already, or when one running inside this one was refused for
// that; 35 when the callback threw.
bool currentFrequency(Engine& e, double& f);

// How a FREQTAB call went: a value; a failed lookup, which gives 0 and a
// warning; or no frequency from the host, which fails the evaluation.
enum class TableCall : unsigned char { kValue, kWarned, kNoFrequency };

// The value of FREQTAB(n, c) in the current set (c is 1 when the call has
// one argument).  A failing lookup gives 0 and leaves 100 plus its code in
// the last error; the table file it tried is then the engine's last
// warning file.  Only the host's failure to give a frequency fails the
// call, with its code (see currentFrequency) in the last error.  Only
// memory exhaustion while a table is created or read escapes, as
// std::bad_alloc.
double evaluateFreqTab(Engine& e, double n, double c, TableCall& outcome);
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
