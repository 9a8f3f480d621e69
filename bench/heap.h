// What the program holds on the heap: a counting operator new (absent in
// sanitizer builds, whose runtime owns the allocator) and the C library's
// own account.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rfsym::bench::heap {

// Whether operator new is counted in this build.
bool counting();
// Calls of operator new so far.
std::uint64_t allocations();
// Usable bytes held through operator new now.
std::int64_t liveBytes();
// Bytes the C allocator has handed out and not taken back, its own
// bookkeeping included (ordinary and mapped blocks).
std::size_t inUse();

}  // namespace rfsym::bench::heap
