// The engine itself and the working state of no set: making an engine, and
// moving the working state off the scratch record, take no memory, so that
// the first call into the library and a switch of sets cannot run out of it
// before (or outside) the exception guard.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/alloc_hook.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {
namespace {

namespace alloc = rfsym::testing::alloc;

TEST(EngineMemory, MakingAndDroppingAnEngineAllocatesNothing) {
  const std::size_t before = alloc::allocations();
  {
    alloc::FailScope fail(1, true);  // any allocation would throw out of the test
    Engine e;
    EXPECT_EQ(e.sets.current, -1);
    EXPECT_EQ(e.sets.working, &e.sets.scratch);
    EXPECT_EQ(e.error.last, 0);
    EXPECT_FALSE(alloc::fired());
  }
  EXPECT_EQ(before, alloc::allocations());
}

// An engine released from inside its own frequency callback is not released
// then, but it is released, with everything it holds, once the call the host
// made on it returns.
double releaseOwnEngine(void* user) {
  rfsym_engine_free(static_cast<rfsym_engine*>(user));
  return 3.0;
}

TEST(EngineMemory, AnEngineReleasedInsideItsCallbackIsReleasedWhole) {
  const std::size_t live = alloc::liveBlocks();
  rfsym_engine* e = rfsym_engine_new();
  ASSERT_NE(e, nullptr);
  int set = -1;
  ASSERT_EQ(RFSYM_OK, rfsym_newSymbols(e, &set));
  ASSERT_EQ(RFSYM_OK, rfsym_addSymbol(e, set, "a", "1"));
  ASSERT_EQ(RFSYM_OK, rfsym_FreqFunction(e, releaseOwnEngine, e));
  double r = 0;
  EXPECT_EQ(RFSYM_OK, rfsym_calculateExpression(e, set, "FREQ()+a", &r));
  EXPECT_EQ(4.0, r);
  EXPECT_EQ(live, alloc::liveBlocks());
}

class ScratchMemoryTest : public EngineTest {};

// What was added while no set was current is released when a set is named
// again, and the switch itself needs no memory.
TEST_F(ScratchMemoryTest, LeavingTheScratchStateNeedsNoMemoryAndReleasesIt) {
  int kept = -1, closed = -1;
  ASSERT_EQ(RFSYM_OK, newSymbols(&kept));
  ASSERT_EQ(RFSYM_OK, addSymbol(kept, "k", "2"));
  ASSERT_EQ(RFSYM_OK, newSymbols(&closed));
  ASSERT_EQ(RFSYM_OK, closeSymbols(closed));
  ASSERT_EQ(RFSYM_OK, addSymbol(-1, "x", "1"));
  ASSERT_EQ(RFSYM_OK, addSymbol(-1, "y", "x+1"));
  const std::size_t live = alloc::liveBlocks();
  int count = -1;
  {
    alloc::FailScope fail(1, true);
    EXPECT_EQ(RFSYM_OK, getSymbolsCount(kept, &count));
    EXPECT_FALSE(alloc::fired());
  }
  EXPECT_EQ(1, count);
  EXPECT_LT(alloc::liveBlocks(), live) << "the scratch symbols are released";
  EXPECT_EQ(RFSYM_BAD_SET, getSymbolsCount(-1, &count)) << "-1 names nothing while a set is current";

  ASSERT_EQ(RFSYM_OK, closeSymbols(kept));
  ASSERT_EQ(RFSYM_OK, getSymbolsCount(-1, &count));
  EXPECT_EQ(0, count) << "the scratch state starts empty again";
}

}  // namespace
}  // namespace rfsym::testing
