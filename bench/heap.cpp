// The counting operator new: every C++ allocation of the program, the
// library's included, passes through it.
#include "heap.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define RFSYM_BENCH_COUNT_HEAP 0
#else
#define RFSYM_BENCH_COUNT_HEAP 1
#endif

namespace rfsym::bench::heap {

namespace {
// The program is single-threaded: plain counters.
std::uint64_t gAllocations = 0;
std::int64_t gLiveBytes = 0;
}  // namespace

bool counting() { return RFSYM_BENCH_COUNT_HEAP != 0; }
std::uint64_t allocations() { return gAllocations; }
std::int64_t liveBytes() { return gLiveBytes; }

std::size_t inUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

#if RFSYM_BENCH_COUNT_HEAP

// malloc with the count kept; null when the memory is not there.
void* take(std::size_t size) noexcept {
  void* p = std::malloc(size ? size : 1);
  if (p) {
    ++gAllocations;
    gLiveBytes += static_cast<std::int64_t>(malloc_usable_size(p));
  }
  return p;
}

void give(void* p) noexcept {
  if (!p) return;
  gLiveBytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

#endif

}  // namespace rfsym::bench::heap

#if RFSYM_BENCH_COUNT_HEAP

namespace heap = rfsym::bench::heap;

void* operator new(std::size_t size) {
  if (void* p = heap::take(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heap::take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return heap::take(size); }
void operator delete(void* p) noexcept { heap::give(p); }
void operator delete[](void* p) noexcept { heap::give(p); }
void operator delete(void* p, std::size_t) noexcept { heap::give(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap::give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap::give(p); }

#endif
