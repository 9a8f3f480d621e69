// Several engines at once, one per thread: each defines a model, sweeps the
// frequency with recalculations, reads a frequency table, saves, reads the
// file back and uses the text services.  Every thread's transcript must
// equal the one a single-threaded run of the same work gives, bit for bit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "rfsym.h"
#include "support/scratch_dir.h"

namespace {

using rfsym::testing::ScratchDir;

// Everything a worker saw, in order; compared whole.
struct Transcript {
  std::vector<double> values;
  std::vector<std::string> texts;
  std::vector<int> statuses;

  bool operator==(const Transcript& o) const {
    return values.size() == o.values.size() &&
           std::equal(values.begin(), values.end(), o.values.begin(),
                      [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }) &&
           texts == o.texts && statuses == o.statuses;
  }
};

bool makeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

double frequencyOf(void* user) { return *static_cast<double*>(user); }

// The work of worker k in directory dir: k changes the model, so that
// engines that shared anything would give each other's answers.
Transcript work(int k, const std::string& dir) {
  Transcript t;
  auto status = [&](int s) { t.statuses.push_back(s); };
  rfsym_engine* e = rfsym_engine_new();
  if (!e) {
    status(-1);
    return t;
  }
  double ghz = 1.0;
  status(rfsym_FreqFunction(e, frequencyOf, &ghz));
  const std::string file = dir + "/model.sym";
  std::remove(file.c_str());  // each run starts from no file
  ScratchDir::write(dir + "/model.fr0", "1 " + std::to_string(4 + k) + " 0.01\r\n30 4.1 0.02\r\n");
  int set = -1;
  status(rfsym_openSymbols(e, file.c_str(), &set));
  const std::string scale = std::to_string(k + 1);
  const char* const model[][2] = {
      {"f", "FREQ()"},
      {"k", scale.c_str()},
      {"er", "FREQTAB(0,1)"},
      {"lambda0", "C0()/(f*1E9)*1000"},
      {"a", "A_RECT(f)*k"},
      {"b", "B_RECT(f)"},
      {"r", "R_CIRC(f)"},
      {"w", "lambda0/2*SQRT(2/(er+1))"},
      {"z", "SIN(w/a)+LOG(1+f)^2/k"},
  };
  for (const auto& d : model) status(rfsym_addSymbol(e, set, d[0], d[1]));
  int units[5] = {k, 1, 2, 3, 4};
  status(rfsym_setSymbolUnit(e, set, units));

  // The sweep: every symbol read at every frequency.
  for (int i = 0; i < 60; ++i) {
    ghz = 1.0 + 0.45 * i;
    status(rfsym_recalculateSymbols(e, set));
    for (const auto& d : model) {
      double v = 0;
      status(rfsym_getSymbolValue(e, set, d[0], &v));
      t.values.push_back(v);
    }
    double p = 0;
    status(rfsym_evaluateExpression(e, set, "w*q+z", "q", i * 0.5, &p));
    t.values.push_back(p);
  }
  status(rfsym_setSymbolExpression(e, set, "k", "k0"));  // fails: k0 is not defined
  char message[256];
  status(rfsym_getLastErrorMsg(e, message, sizeof message));
  t.texts.push_back(message);
  status(rfsym_saveSymbols(e, set));
  status(rfsym_closeSymbols(e, set));

  // The file read back into a new set, and the text services on it.
  status(rfsym_openSymbols(e, file.c_str(), &set));
  int count = 0;
  status(rfsym_getSymbolsCount(e, set, &count));
  t.values.push_back(count);
  char buffer[512];
  for (int i = 0; i < count; ++i) {
    status(rfsym_getSymbolExpressionX(e, set, i, buffer, sizeof buffer));
    t.texts.push_back(buffer);
  }
  int n = 0;
  status(rfsym_getSymbolDependency(e, set, "f", buffer, sizeof buffer - 1, &n));
  t.texts.push_back(buffer);
  status(rfsym_replaceExpression(e, set, "f", "freq", "lambda0/f+f", buffer, sizeof buffer));
  t.texts.push_back(buffer);
  status(rfsym_getSymbolUnit(e, set, units));
  t.values.insert(t.values.end(), units, units + 5);
  t.texts.push_back(ScratchDir::read(file));
  rfsym_engine_free(e);
  return t;
}

TEST(Threads, EachEngineOnItsOwnThreadGetsTheSingleThreadedResult) {
  const unsigned hardware = std::max(2u, std::thread::hardware_concurrency());
  const int threads = static_cast<int>(std::min(8u, hardware));
  ScratchDir root;
  ASSERT_TRUE(root.ok());
  std::vector<std::string> dirs;
  for (int k = 0; k < threads; ++k) {
    dirs.push_back(root.file("w" + std::to_string(k)));
    ASSERT_TRUE(makeDirectory(dirs.back()));
  }

  std::vector<Transcript> expected;
  for (int k = 0; k < threads; ++k) expected.push_back(work(k, dirs[k]));
  for (const Transcript& t : expected)
    ASSERT_TRUE(std::all_of(t.statuses.begin(), t.statuses.end(), [](int s) { return s >= 0; }));
  EXPECT_FALSE(expected[0] == expected[1]) << "the workers must differ to show anything";
  // The work did what it says: callback, open and nine definitions took,
  // the failed redefinition was reported, the file came back whole.
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(expected[0].statuses[i], RFSYM_OK) << i;
  EXPECT_EQ(expected[0].texts[0], "Symbol 'k0' is not defined");
  EXPECT_EQ(expected[0].texts[3], "FREQTAB(0,1)");

  for (int round = 0; round < 3; ++round) {
    std::vector<Transcript> got(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
      pool.emplace_back([&, k] { got[static_cast<std::size_t>(k)] = work(k, dirs[k]); });
    for (std::thread& th : pool) th.join();
    for (int k = 0; k < threads; ++k)
      EXPECT_TRUE(got[static_cast<std::size_t>(k)] == expected[static_cast<std::size_t>(k)])
          << "round " << round << ", thread " << k;
  }
}

// The default engine is one engine among the others: a thread on it and
// threads on engines of their own do not disturb one another.
double defaultGhz = 0;
double defaultFrequency() { return defaultGhz; }

TEST(Threads, TheDefaultEngineSharesNothingWithTheOthers) {
  ScratchDir root;
  ASSERT_TRUE(root.ok());
  ASSERT_TRUE(makeDirectory(root.file("h")));
  Transcript alone = work(3, root.file("h"));
  std::vector<double> defaultValues;
  auto onDefault = [&] {
    FreqFunction(defaultFrequency);
    int set = -1;
    newSymbols(&set);
    addSymbol(set, "f", "FREQ()");
    addSymbol(set, "g", "f*f+1");
    for (int i = 0; i < 200; ++i) {
      defaultGhz = i;
      recalculateSymbols(set);
      double v = 0;
      getSymbolValue(set, "g", &v);
      defaultValues.push_back(v);
    }
    closeSymbols(set);
    FreqFunction(nullptr);
  };
  Transcript beside;
  std::thread other([&] { beside = work(3, root.file("h")); });
  onDefault();
  other.join();
  EXPECT_TRUE(beside == alone);
  ASSERT_EQ(defaultValues.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(defaultValues[static_cast<std::size_t>(i)], i * i + 1.0);
}

}  // namespace
