// The host callbacks: the frequency that FREQ and FREQTAB use, and the trace
// callback, which the library keeps and never calls.
#include "interface/guard.h"
#include "rfsym.h"

using rfsym::defaultEngine;
using namespace rfsym::interface;

extern "C" {

void FreqFunction(rfsym_freq_callback callback) {
  guarded([callback] {
    defaultEngine().callbacks.frequency = callback;
    return kOk;
  });
}

void TraceFunction(rfsym_trace_callback callback) {
  guarded([callback] {
    defaultEngine().callbacks.trace = callback;
    return kOk;
  });
}

}  // extern "C"
