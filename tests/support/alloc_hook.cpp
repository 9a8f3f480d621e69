#include "support/alloc_hook.h"

#include <cstdlib>
#include <new>

namespace rfsym::testing::alloc {

namespace {

// Plain counters: the test programs that link the hook run on one thread.
struct Counters {
  std::size_t allocations = 0;
  std::size_t live = 0;
  std::size_t countdown = 0;  // 0: disarmed; 1: the next allocation fails
  bool persistent = false;
  bool fired = false;
};

Counters& counters() {
  static Counters c;  // constant-initialised: usable before main
  return c;
}

// Whether this allocation is the one chosen to fail.
bool shouldFail() {
  Counters& c = counters();
  if (c.countdown == 0) return false;
  if (c.countdown > 1) {
    --c.countdown;
    return false;
  }
  if (!c.persistent) c.countdown = 0;
  c.fired = true;
  return true;
}

// With nothrow a failure gives null instead of an exception.
void* allocate(std::size_t size, bool nothrow) {
  if (shouldFail()) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  void* p = std::malloc(size ? size : 1);
  if (!p) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  ++counters().allocations;
  ++counters().live;
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  --counters().live;
  std::free(p);
}

}  // namespace

std::size_t allocations() { return counters().allocations; }
std::size_t liveBlocks() { return counters().live; }

void failAfter(std::size_t n, bool persistent) {
  Counters& c = counters();
  c.countdown = n ? n : 1;
  c.persistent = persistent;
  c.fired = false;
}

void disarm() {
  counters().countdown = 0;
  counters().persistent = false;
}

bool fired() { return counters().fired; }

}  // namespace rfsym::testing::alloc

namespace hook = rfsym::testing::alloc;

void* operator new(std::size_t size) { return hook::allocate(size, false); }
void* operator new[](std::size_t size) { return hook::allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return hook::allocate(size, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return hook::allocate(size, true);
}
void operator delete(void* p) noexcept { hook::release(p); }
void operator delete[](void* p) noexcept { hook::release(p); }
void operator delete(void* p, std::size_t) noexcept { hook::release(p); }
void operator delete[](void* p, std::size_t) noexcept { hook::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { hook::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { hook::release(p); }
