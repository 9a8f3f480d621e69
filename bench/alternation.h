// Engines timed in alternation in one process: the repeated text against
// the peers' compiled forms, and a text never seen before.
#pragma once

#include <ostream>

namespace rfsym::bench {

// Prints the table of rounds rounds, each timing every engine over passes
// passes of the corpus.
void runAlternation(std::ostream& out, int rounds, int passes);

}  // namespace rfsym::bench
