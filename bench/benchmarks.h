// The benchmark families and the check that runs before them.
#pragma once

#include <ostream>

namespace rfsym::bench {

// Checks every engine's value of every corpus expression against the
// reference and against rfsym's, to 1e-12 relative; prints each
// disagreement and returns their number.
int checkCorpus(std::ostream& out);

// One-shot evaluation of the corpus by every engine.
void registerOneShot();

// Recalculation, reading, building, FREQTAB, the sweep and memory; quick
// runs every family at its smallest size only.
void registerScaling(bool quick);

}  // namespace rfsym::bench
