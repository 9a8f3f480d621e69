// Memory running out while a file is read closes the file all the same:
// FREQTAB, openSymbols and reloadSymbols run with each of their allocations
// failing in turn, and no descriptor stays open after any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/alloc_hook.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {
namespace {

namespace alloc = rfsym::testing::alloc;

// The descriptors this process holds, counted while no allocation fails.
int openDescriptors() {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

class DescriptorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    model_ = dir_.file("model.sym");
    std::string table;
    for (int i = 1; i <= 400; ++i) table += std::to_string(i) + " " + std::to_string(2 * i) + "\r\n";
    ScratchDir::write(dir_.file("model.fr1"), table);
    ScratchDir::write(model_, ">  1  2  3  4  5\r\na=1\r\nb=a*2;width\r\n");
  }

  // Runs op once with each allocation failing, up to the first run that
  // needs no failure; the descriptors are counted around every run.
  void everyFailure(const std::function<void()>& prepare, const std::function<int()>& op) {
    for (std::size_t n = 1; n < 100000; ++n) {
      SCOPED_TRACE(n);
      rfsym::resetEngine();
      prepare();
      const int before = openDescriptors();
      bool fired = false;
      {
        alloc::FailScope failing(n);
        op();
        fired = alloc::fired();
      }
      ASSERT_EQ(before, openDescriptors());
      if (!fired) return;
    }
    FAIL() << "the operation never ran without a failure";
  }

  ScratchDir dir_;
  std::string model_;
  int set_ = -1;
};

TEST_F(DescriptorTest, AFailingTableReadClosesTheTable) {
  everyFailure([&] { ASSERT_EQ(RFSYM_OK, openSymbols(model_.c_str(), &set_)); },
               [&] {
                 double v = 0;
                 return calculateExpression(set_, "FREQTAB(1,1)", &v);
               });
}

TEST_F(DescriptorTest, AFailingSymbolFileReadClosesTheFile) {
  everyFailure([] {}, [&] { return openSymbols(model_.c_str(), &set_); });
  everyFailure([&] { ASSERT_EQ(RFSYM_OK, openSymbols(model_.c_str(), &set_)); },
               [&] { return reloadSymbols(set_); });
}

}  // namespace
}  // namespace rfsym::testing
