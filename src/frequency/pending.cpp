// Placeholder until the frequency tables land.
#include "frequency/frequency.h"
#include "interface/engine.h"

namespace rfsym::frequency {

double currentFrequency(Engine& e) {
  return e.callbacks.frequency ? e.callbacks.frequency() : 0.0;
}

double evaluateFreqTab(Engine& e, double, double) {
  // 101 is 100 plus kNoFile, so every call reports a table file that cannot be opened.
  e.error.set(101);
  return 0.0;
}

// With no set current, this empties the scratch record's cache.
void clearFreqTables(Engine& e) { e.cache().clear(); }

std::string freqFileName(Engine&, int n) { return ".fr" + std::to_string(n); }

}  // namespace rfsym::frequency
