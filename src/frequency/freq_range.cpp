// The frequencies a table spans, read as FREQTAB reads the table.
#include "frequency/freq_tables.h"
#include "frequency/frequency.h"

namespace rfsym::frequency {

int tableRange(Engine& e, int n, double& first, double& last) {
  if (n < 0) return kNoStructure;
  addFreqTable(e, n);
  if (int code = readFreqFile(e, n)) return code;
  const FreqTable* t = findFreqTable(e, n);
  // Rows of one number were read once and refused (5); they stay refused.
  if (!t || !t->hasRows() || t->width < 2) return kEmptyFile;
  first = t->at(0, 0);
  last = t->at(t->rowCount() - 1, 0);
  return kTableReady;
}

}  // namespace rfsym::frequency
