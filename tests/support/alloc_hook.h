// A replacement of the global operator new and delete for one test program:
// it counts the allocations and the blocks still alive, and can make a chosen
// allocation throw std::bad_alloc.  Link alloc_hook.cpp into a program only
// when all of it may run with the replacement.
#pragma once

#include <cstddef>

namespace rfsym::testing::alloc {

// Allocations made through operator new since the program started.
std::size_t allocations();
// Blocks allocated through operator new and not yet deleted.
std::size_t liveBlocks();

// Makes the n-th allocation from now throw std::bad_alloc (n >= 1).  With
// persistent, that allocation and every later one fail until disarm().
void failAfter(std::size_t n, bool persistent = false);
void disarm();
// Whether an allocation failed since the last failAfter().
bool fired();

// Arms the hook for a scope and disarms it when the scope ends, also when an
// exception leaves it.
class FailScope {
 public:
  explicit FailScope(std::size_t n, bool persistent = false) { failAfter(n, persistent); }
  ~FailScope() { disarm(); }
  FailScope(const FailScope&) = delete;
  FailScope& operator=(const FailScope&) = delete;
};

}  // namespace rfsym::testing::alloc
