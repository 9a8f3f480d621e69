// A fixture for the frequency tables: a fresh engine, a temporary directory
// for set and table files, and a simulated host frequency.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frequency/freq_tables.h"
#include "frequency/frequency.h"
#include "engine/engine.h"
#include "rfsym.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"

namespace rfsym::testing {

// The simulated host: the frequency it reports and how often it was asked.
struct Host {
  double frequency = 0.0;
  int calls = 0;
  int traces = 0;
};
inline Host host;
inline double hostFrequency() {
  ++host.calls;
  return host.frequency;
}
inline void hostTrace() { ++host.traces; }

class FreqTest : public EngineTest {
 protected:
  ScratchDir scratch;

  void SetUp() override {
    EngineTest::SetUp();
    host = Host{};
    ASSERT_TRUE(scratch.ok());
  }

  std::string path(const std::string& name) const { return scratch.file(name); }

  // Writes bytes exactly as given (no line-end translation), making the
  // directories on the way.
  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    ScratchDir::write(path(name), bytes);
  }
  void remove(const std::string& name) const { std::filesystem::remove(path(name)); }

  // Opens a set bound to a file of the temporary directory.
  int openSet(const std::string& name) const {
    int set = -1;
    EXPECT_EQ(openSymbols(path(name).c_str(), &set), 0);
    return set;
  }

  static Engine& e() { return rfsym::defaultEngine(); }
  static double freqTab(double n, double c = 1.0) { return frequency::evaluateFreqTab(e(), n, c); }
  // FREQ as an evaluation asks for it; the host gives a frequency.
  static double frequencyNow() {
    double f = -1.0;
    EXPECT_TRUE(frequency::currentFrequency(e(), f));
    return f;
  }
  static const frequency::FreqTable* table(int n) { return frequency::findFreqTable(e(), n); }
  // Creates table n's record, as FREQTAB does, and reads its file.
  static int load(int n) {
    frequency::addFreqTable(e(), n);
    return frequency::readFreqFile(e(), n);
  }
};

}  // namespace rfsym::testing
