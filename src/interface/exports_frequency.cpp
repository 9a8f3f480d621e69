// The host callbacks: the frequency that FREQ and FREQTAB use, and the trace
// callback, which the library keeps and never calls.
#include "interface/guard.h"
#include "rfsym.h"

using rfsym::Engine;
using namespace rfsym::interface;

extern "C" {

int rfsym_FreqFunction(rfsym_engine* h, rfsym_user_freq_callback callback, void* user) {
  return guarded(h, [&](Engine& e) {
    e.callbacks.frequency.set(callback, user);
    return kOk;
  });
}

int rfsym_TraceFunction(rfsym_engine* h, rfsym_user_trace_callback callback, void* user) {
  return guarded(h, [&](Engine& e) {
    e.callbacks.trace.set(callback, user);
    return kOk;
  });
}

// The plain forms keep the callback without user data, as it was given.
void FreqFunction(rfsym_freq_callback callback) {
  guarded(defaultHandle(), [&](Engine& e) {
    e.callbacks.frequency.set(callback);
    return kOk;
  });
}

void TraceFunction(rfsym_trace_callback callback) {
  guarded(defaultHandle(), [&](Engine& e) {
    e.callbacks.trace.set(callback);
    return kOk;
  });
}

}  // extern "C"
