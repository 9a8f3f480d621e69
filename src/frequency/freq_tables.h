// The frequency tables' own routines: the current set's cache, the file
// reader and the lookup.  Other subsystems use frequency.h.
#pragma once

#include <string_view>

#include "frequency/freq_cache.h"

namespace rfsym {
struct Engine;
}

namespace rfsym::frequency {

// Result codes of reading and looking up a table; a failing FREQTAB leaves
// 100 plus the code in the last error.
enum TableCode : int {
  kNoFrequency = -1,        // the host gave no frequency: the evaluation fails
  kTableReady = 0,          // the table is in memory / the value was found
  kNoFile = 1,              // the file cannot be opened
  kNoStructure = 2,         // the cache has no record for the number
  kCannotCopy = 3,          // has a message, but nothing produces it
  kBadFormat = 4,           // a row's token count differs from the first row's
  kEmptyFile = 5,           // no row, or rows of one token
  kNegativeFrequency = 6,   // a row's frequency is not >= 0
  kNonIncreasing = 7,       // a row's frequency is not above the previous one
  kNegativeColumn = 8,      // FREQTAB's column is negative
  kNoColumn = 9,            // no rows, or no column of that number
};

// ---- The cache of the current set ------------------------------------------

// The record of table n, or null (always null for a negative n).
FreqTable* findFreqTable(Engine& e, int n);

// Creates an empty record for table n at the tail unless n is negative or
// the table has one already.
void addFreqTable(Engine& e, int n);

// ---- Reading -----------------------------------------------------------------

// Reads the file of table n into its record unless the record has rows
// already.  A TableCode from 0 to 7 (never 3).  On 1, 4, 6 and 7 the record
// is left without rows; on 5 it keeps what was read (the one-column rows,
// or nothing).
int readFreqFile(Engine& e, int n);

// ---- Lookup ------------------------------------------------------------------

// Column c of table n at the current frequency, interpolated between rows.
// A TableCode; value is 0 unless the code is 0.  n and c are cut toward
// zero; a NaN or a number beyond an int counts as a missing table (2) or a
// missing column (9).  kNoFrequency leaves the host's failure (see
// currentFrequency) in the last error.
int lookupFreqTable(Engine& e, double n, double c, double& value);

}  // namespace rfsym::frequency
