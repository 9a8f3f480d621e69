// A test fixture that gives every test a library as it is at load time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "rfsym.h"

namespace rfsym::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { rfsym::resetEngine(); }
  void TearDown() override { rfsym::resetEngine(); }

  // The last error's message, read (and so cleared) through the export.
  static std::string lastMessage(int* code = nullptr) {
    char buffer[512];
    int c = getLastErrorMsg(buffer, sizeof buffer);
    if (code) *code = c;
    return buffer;
  }
  static int lastError() { return rfsym::defaultEngine().error.last; }
};

}  // namespace rfsym::testing
