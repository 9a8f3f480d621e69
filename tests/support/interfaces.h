// One table of behaviour, two interfaces: a fixture whose export calls go
// either to the plain exports (the process's default engine) or to their
// rfsym_ twins on a fresh engine of the test's own.  A test body calls the
// exports by their plain names; inside the fixture those names are members
// that bind the call to the interface under test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "rfsym.h"
#include "support/engine_fixture.h"

namespace rfsym::testing {

enum class Interface { kPlain, kHandle };

inline std::string interfaceName(const ::testing::TestParamInfo<Interface>& info) {
  return info.param == Interface::kPlain ? "Plain" : "Handle";
}

#define RFSYM_BOTH_INTERFACES(suite) \
  INSTANTIATE_TEST_SUITE_P(                                                         \
      Both, suite,                                                                  \
      ::testing::Values(::rfsym::testing::Interface::kPlain,                        \
                        ::rfsym::testing::Interface::kHandle),                      \
      ::rfsym::testing::interfaceName)

// Each member forwards to the plain export or to its twin.
#define RFSYM_BIND(name)                                  \
  template <class... Args>                                \
  int name(Args... args) const {                          \
    return handle_ ? rfsym_##name(handle_, args...) : ::name(args...); \
  }

class InterfaceTest : public EngineTest, public ::testing::WithParamInterface<Interface> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (GetParam() == Interface::kHandle) {
      handle_ = rfsym_engine_new();
      ASSERT_NE(handle_, nullptr);
    }
  }
  void TearDown() override {
    if (handle_) {
      // Whatever the test did, it did on its own engine alone.
      const Engine& d = defaultEngine();
      EXPECT_EQ(d.error.last, 0) << "the default engine's last error changed";
      for (const auto& slot : d.sets.slots) EXPECT_EQ(slot, nullptr) << "a set opened in the default engine";
      EXPECT_EQ(d.callbacks.frequency.plain, nullptr);
      EXPECT_EQ(d.callbacks.frequency.withUser, nullptr);
      rfsym_engine_free(handle_);
      handle_ = nullptr;
    }
    EngineTest::TearDown();
  }

  // The engine the calls go to, for white-box checks.
  Engine& engineUnderTest() const { return handle_ ? *fromHandle(handle_) : defaultEngine(); }
  int lastError() const { return engineUnderTest().error.last; }
  std::string lastMessage(int* code = nullptr) const {
    char buffer[512];
    int c = getLastErrorMsg(buffer, static_cast<int>(sizeof buffer));
    if (code) *code = c;
    return buffer;
  }

  // The plain callback, handed to a twin through the user data.
  void FreqFunction(rfsym_freq_callback callback) {
    if (!handle_) return ::FreqFunction(callback);
    plainFrequency_ = callback;
    rfsym_FreqFunction(handle_, callback ? &callPlainFrequency : nullptr, this);
  }

  RFSYM_BIND(addSymbol)
  RFSYM_BIND(calculateExpression)
  RFSYM_BIND(clearCurrentSymbol)
  RFSYM_BIND(clearSymbols)
  RFSYM_BIND(closeSymbols)
  RFSYM_BIND(deleteCurrentSymbol)
  RFSYM_BIND(evaluateExpression)
  RFSYM_BIND(evaluateExpressionMP)
  RFSYM_BIND(findCurrentSymbol)
  RFSYM_BIND(findCurrentSymbolX)
  RFSYM_BIND(firstCurrentSymbol)
  RFSYM_BIND(getCurrentSymbolExpression)
  RFSYM_BIND(getCurrentSymbolIndex)
  RFSYM_BIND(getCurrentSymbolName)
  RFSYM_BIND(getCurrentSymbolValue)
  RFSYM_BIND(getLastErrorMsg)
  RFSYM_BIND(getSymbolDependency)
  RFSYM_BIND(getSymbolExpression)
  RFSYM_BIND(getSymbolExpressionX)
  RFSYM_BIND(getSymbolIndex)
  RFSYM_BIND(getSymbolName)
  RFSYM_BIND(getSymbolUnit)
  RFSYM_BIND(getSymbolValue)
  RFSYM_BIND(getSymbolValueX)
  RFSYM_BIND(getSymbolsCount)
  RFSYM_BIND(inExpression)
  RFSYM_BIND(insertSymbolAfter)
  RFSYM_BIND(insertSymbolAfterCurrent)
  RFSYM_BIND(insertSymbolBefore)
  RFSYM_BIND(insertSymbolBeforeCurrent)
  RFSYM_BIND(isBasicSymbol)
  RFSYM_BIND(isSymbol)
  RFSYM_BIND(lastCurrentSymbol)
  RFSYM_BIND(newSymbolAfterCurrent)
  RFSYM_BIND(newSymbolBeforeCurrent)
  RFSYM_BIND(newSymbols)
  RFSYM_BIND(nextCurrentSymbol)
  RFSYM_BIND(openSymbols)
  RFSYM_BIND(prevCurrentSymbol)
  RFSYM_BIND(recalculateSymbols)
  RFSYM_BIND(reduceExpression)
  RFSYM_BIND(reloadSymbols)
  RFSYM_BIND(replaceExpression)
  RFSYM_BIND(saveAsSymbols)
  RFSYM_BIND(saveSymbols)
  RFSYM_BIND(setCurrentSymbol)
  RFSYM_BIND(setSymbolExpression)
  RFSYM_BIND(setSymbolExpressionX)
  RFSYM_BIND(setSymbolUnit)
  RFSYM_BIND(setSymbolValue)
  RFSYM_BIND(setSymbolValueX)
  RFSYM_BIND(typeExpression)

 private:
  static double callPlainFrequency(void* user) {
    return static_cast<InterfaceTest*>(user)->plainFrequency_();
  }

  rfsym_engine* handle_ = nullptr;  // null: the plain exports
  rfsym_freq_callback plainFrequency_ = nullptr;
};

#undef RFSYM_BIND

}  // namespace rfsym::testing
