// rfsym_programText: the developer's listing of a compiled text, through the
// handle interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rfsym.h"

namespace rfsym::testing {
namespace {

class ProgramTextExport : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = rfsym_engine_new();
    ASSERT_NE(engine_, nullptr);
  }
  void TearDown() override { rfsym_engine_free(engine_); }
  rfsym_engine* engine_ = nullptr;
};

const char kListing[] = "text x*2\n  r0 = 2\n  r1 = name x\n0   Mul     r2 = r1 * r0\nresult r2\n";

TEST_F(ProgramTextExport, WritesTheWholeListingOrItsStartAndTellsTheRoomNeeded) {
  int needed = -1;
  ASSERT_EQ(rfsym_programText(engine_, "x * 2 ;why", nullptr, 0, &needed), 0);
  EXPECT_EQ(needed, static_cast<int>(sizeof kListing));
  char buffer[200];
  std::memset(buffer, 'z', sizeof buffer);
  ASSERT_EQ(rfsym_programText(engine_, "x * 2 ;why", buffer, sizeof buffer, &needed), 0);
  EXPECT_STREQ(buffer, kListing);
  for (std::size_t i = sizeof kListing; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0) << i;
  // Cut to size-1 characters, still terminated.
  char small[8];
  ASSERT_EQ(rfsym_programText(engine_, "x*2", small, sizeof small, &needed), 0);
  EXPECT_EQ(std::string(small), std::string(kListing, sizeof small - 1));
  EXPECT_EQ(needed, static_cast<int>(sizeof kListing));
}

TEST_F(ProgramTextExport, EvaluatesNothingAndKeepsTheLastError) {
  int set = -1;
  ASSERT_EQ(rfsym_newSymbols(engine_, &set), 0);
  double v = 0.0;
  ASSERT_EQ(rfsym_calculateExpression(engine_, set, "1/0", &v), 1);
  int needed = 0;
  char buffer[200];
  ASSERT_EQ(rfsym_programText(engine_, "undefinedName/0", buffer, sizeof buffer, &needed), 0);
  char message[256];
  EXPECT_EQ(rfsym_getLastErrorMsg(engine_, message, sizeof message), 8);
}

TEST_F(ProgramTextExport, RefusesWhatItCannotUse) {
  char buffer[16];
  int needed = 0;
  EXPECT_EQ(rfsym_programText(nullptr, "1", buffer, sizeof buffer, &needed), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_programText(engine_, nullptr, buffer, sizeof buffer, &needed), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_programText(engine_, "1", buffer, sizeof buffer, nullptr), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_programText(engine_, "1", nullptr, 4, &needed), RFSYM_MISUSE);
  EXPECT_EQ(rfsym_programText(engine_, "1", buffer, -1, &needed), RFSYM_MISUSE);
}

}  // namespace
}  // namespace rfsym::testing
