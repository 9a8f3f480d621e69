// The handle interface over three engines at once against the plain
// interface: a script hands each step to one of three engines, interleaved;
// then every engine's steps are replayed alone on the default engine through
// the plain exports.  Every step must answer alike (statuses, what it wrote,
// the last error, the diagnostics), so that no state leaks from one engine
// to another and every twin does what its plain export does.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

using rfsym::fuzz::bitsOf;

using rfsym::fuzz::fail;

constexpr int kEngines = 3;

// The frequency an engine's callback answers; a step may change it.
struct Frequency {
  double value = 1.5;
};
double userFrequency(void* user) { return static_cast<Frequency*>(user)->value; }
Frequency plainFrequency;
double defaultFrequency() { return plainFrequency.value; }

// One engine as a step sees it: its handle (null: the plain exports), the
// frequency its callback answers, the sets it opened and its directory.
struct Api {
  rfsym_engine* engine = nullptr;
  Frequency* frequency = nullptr;
  std::vector<int> sets;
  std::string dir;
};

// The twin of a plain export on the step's engine, or the plain export.
#define CALL(name, ...) (api.engine ? rfsym_##name(api.engine, __VA_ARGS__) : name(__VA_ARGS__))

const double kValues[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1e300, 5e-324, 123456789.0};
const char* const kNames[] = {"a", "b", "ab", "x_1", "", "Z"};
const char* const kFiles[] = {"m.sym", "n.sym", "sub/none.sym", "m.sym"};

// A set index from one byte: mostly one the engine opened, sometimes one
// that names nothing.
int setOf(const Api& api, unsigned arg) {
  if (arg % 16 == 15) return static_cast<int>(arg) % 3 == 0 ? -1 : 256 + static_cast<int>(arg);
  if (api.sets.empty()) return static_cast<int>(arg % 4);
  return api.sets[arg % api.sets.size()];
}

class Fields {
 public:
  Fields(const std::vector<std::string>& f, std::size_t& next) : f_(f), next_(next) {}
  std::string take() { return next_ < f_.size() ? f_[next_++] : std::string(); }

 private:
  const std::vector<std::string>& f_;
  std::size_t& next_;
};

// The symbols of a set as the exports show them, or the status that refused.
std::string setText(Api& api, int set) {
  int count = 0;
  int status = CALL(getSymbolsCount, set, &count);
  std::string s = "count " + std::to_string(status) + ":" + std::to_string(count);
  char name[600], expression[1100];
  for (int i = 0; i < count && status == 0; ++i) {
    double value = 0;
    int a = CALL(getSymbolName, set, i, name, static_cast<int>(sizeof name));
    int b = CALL(getSymbolExpressionX, set, i, expression, static_cast<unsigned>(sizeof expression));
    int c = CALL(getSymbolValueX, set, i, &value);
    s += " " + std::to_string(a + b + c) + ":" + name + "=" + expression + "(" + bitsOf(value) + ")";
  }
  int current = -1;
  s += " @" + std::to_string(CALL(getCurrentSymbolIndex, set, &current)) + ":" +
       std::to_string(current);
  return s;
}

// One step on api's engine; the answer as text.  The texts come from the
// fields of the script, the other arguments from the step's head.
std::string runStep(Api& api, const std::string& head, const std::vector<std::string>& fields,
                    std::size_t& next) {
  Fields f(fields, next);
  const unsigned choice = head.size() > 1 ? static_cast<unsigned char>(head[1]) : 0;
  const unsigned arg = head.size() > 2 ? static_cast<unsigned char>(head[2]) : 0;
  const int set = setOf(api, arg);
  const int position = static_cast<int>(arg % 7) - 1;
  std::string r;
  double out = -4242.5;
  char buffer[300] = {};
  auto status = [&r](const char* what, int s) { r = std::string(what) + " " + std::to_string(s); };
  switch (choice % 24) {
    case 0: {
      const std::string file = api.dir + "/" + kFiles[arg % 4];
      int index = -7;
      status("open", CALL(openSymbols, file.c_str(), &index));
      if (index >= 0) api.sets.push_back(index);
      r += " " + std::to_string(index);
      break;
    }
    case 1: {
      int index = -7;
      status("new", CALL(newSymbols, &index));
      if (index >= 0) api.sets.push_back(index);
      r += " " + std::to_string(index);
      break;
    }
    case 2: status("close", CALL(closeSymbols, set)); break;
    case 3: {
      const std::string n = f.take(), x = f.take();
      status("add", CALL(addSymbol, set, n.c_str(), x.c_str()));
      break;
    }
    case 4: status("setCurrent", CALL(setCurrentSymbol, set, f.take().c_str())); break;
    case 5: {
      const std::string n = f.take(), x = f.take();
      status("insertBefore", CALL(insertSymbolBefore, set, position, n.c_str(), x.c_str()));
      break;
    }
    case 6: {
      const std::string n = f.take(), x = f.take();
      status("insertAfterCurrent", CALL(insertSymbolAfterCurrent, set, n.c_str(), x.c_str()));
      break;
    }
    case 7: status("delete", CALL(deleteCurrentSymbol, set)); break;
    case 8: status("setValueX", CALL(setSymbolValueX, set, position, kValues[arg % 8])); break;
    case 9: {
      const std::string x = f.take();
      status("setExpression", CALL(setSymbolExpression, set, kNames[arg % 6], x.c_str()));
      break;
    }
    case 10: {
      const std::string x = f.take();
      status("calculate", CALL(calculateExpression, set, x.c_str(), &out));
      r += " " + bitsOf(out);
      break;
    }
    case 11: {
      const std::string x = f.take();
      status("evaluate",
             CALL(evaluateExpression, set, x.c_str(), kNames[arg % 6], kValues[arg % 8], &out));
      r += " " + bitsOf(out);
      break;
    }
    case 12: status("recalculate", CALL(recalculateSymbols, set)); break;
    case 13: status("save", CALL(saveSymbols, set)); break;
    case 14: {
      const std::string file = api.dir + "/" + kFiles[(arg / 4) % 4];
      status("saveAs", CALL(saveAsSymbols, set, file.c_str()));
      break;
    }
    case 15: status("reload", CALL(reloadSymbols, set)); break;
    case 16: {
      const int code = CALL(getLastErrorMsg, buffer, static_cast<int>(arg % 40));
      r = "lastError " + std::to_string(code) + " " +
          std::string(buffer, strnlen(buffer, arg % 40 ? arg % 40 : 0));
      break;
    }
    case 17: r = setText(api, set); break;
    case 18: {
      int units[RFSYM_UNIT_COUNT];
      for (int& u : units) u = -3;
      if (arg & 1) {
        for (int i = 0; i < RFSYM_UNIT_COUNT; ++i) units[i] = static_cast<int>(arg) * (i + 1) - 100;
        status("setUnit", CALL(setSymbolUnit, set, units));
      } else {
        status("getUnit", CALL(getSymbolUnit, set, units));
        for (int u : units) r += " " + std::to_string(u);
      }
      break;
    }
    case 19: {
      static int (*const moves[])(int) = {firstCurrentSymbol, lastCurrentSymbol,
                                          nextCurrentSymbol, prevCurrentSymbol};
      static int (*const twins[])(rfsym_engine*, int) = {
          rfsym_firstCurrentSymbol, rfsym_lastCurrentSymbol, rfsym_nextCurrentSymbol,
          rfsym_prevCurrentSymbol};
      const unsigned m = (arg / 16) % 4;
      status("move", api.engine ? twins[m](api.engine, set) : moves[m](set));
      break;
    }
    case 20: {
      // The frequency the callback answers, or no callback at all.
      const bool none = arg % 5 == 4;
      if (!none) api.frequency->value = kValues[arg % 8];
      if (api.engine)
        r = std::to_string(rfsym_FreqFunction(api.engine, none ? nullptr : userFrequency,
                                              none ? nullptr : api.frequency));
      else
        FreqFunction(none ? nullptr : defaultFrequency);
      r = none ? "no frequency" : "frequency " + bitsOf(api.frequency->value);
      break;
    }
    case 21: {
      const std::string x = f.take();
      int count = -9;
      std::memset(buffer, '#', sizeof buffer);
      const int length = static_cast<int>(arg % 24) - 1;
      status("dependency", CALL(getSymbolDependency, set, x.c_str(), buffer, length, &count));
      r += " " + std::to_string(count) + " " +
           (length >= 0 ? std::string(buffer, strnlen(buffer, static_cast<std::size_t>(length) + 1)) : "");
      break;
    }
    case 22: {
      const std::string from = f.take(), to = f.take(), x = f.take();
      std::memset(buffer, 0, sizeof buffer);
      status("replace", CALL(replaceExpression, set, from.c_str(), to.c_str(), x.c_str(), buffer,
                             static_cast<int>(arg % 64)));
      r += std::string(" ") + buffer;
      break;
    }
    default: {
      const std::string x = f.take();
      int type = -9;
      status("type", CALL(typeExpression, set, x.c_str(), &type));
      r += " " + std::to_string(type) + " in " +
           std::to_string(CALL(inExpression, set, kNames[arg % 6], x.c_str()));
      break;
    }
  }
  // What the step left beside its answer: the last error, unread, and the
  // diagnostics.
  rfsym::Engine& engine = api.engine ? *rfsym::fromHandle(api.engine) : rfsym::defaultEngine();
  rfsym_engine* handle = rfsym::toHandle(engine);
  int offset = -9;
  rfsym_errorPosition(handle, &offset);
  char symbol[600], file[600];
  rfsym_errorSymbol(handle, symbol, sizeof symbol);
  rfsym_warningFile(handle, file, sizeof file);
  return r + " | " + std::to_string(engine.error.last) + " @" + std::to_string(offset) + " '" +
         symbol + "' '" + file + "'";
}

// A directory of its own for engine k, with the same files in it for the
// run and for the replay.
std::string freshDirectory(int k) {
  const std::string dir = rfsym::fuzz::workFile(("engine" + std::to_string(k)).c_str());
  rfsym::fuzz::removeTree(dir);
  if (::mkdir(dir.c_str(), 0700) != 0) fail("mkdir %s", dir.c_str());
  rfsym::fuzz::writeFile(dir + "/m.sym", ">1 2 3 4 5\r\na=1.5\r\nb=a*2;twice\r\nt=FREQTAB(1,2)\r\n");
  rfsym::fuzz::writeFile(dir + "/m.fr1", "1 10 100\n2 20 200\n4 40 400\n");
  rfsym::fuzz::writeFile(dir + "/n.fr1", "0 1\n");
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields = rfsym::fuzz::splitFields(data, size);
  // Each step is a head field (engine, step, argument) and the text fields
  // the step takes after it.
  struct Taken {
    int engine;
    std::string head;
    std::size_t first;  // its first text field
  };
  std::vector<Taken> steps;

  Frequency frequencies[kEngines];
  Api apis[kEngines];
  for (int k = 0; k < kEngines; ++k) {
    apis[k].engine = rfsym_engine_new();
    if (!apis[k].engine) fail("rfsym_engine_new");
    apis[k].frequency = &frequencies[k];
    apis[k].dir = freshDirectory(k);
    rfsym_FreqFunction(apis[k].engine, userFrequency, &frequencies[k]);
  }
  std::vector<std::string> answers[kEngines];
  std::size_t next = 0;
  while (next < fields.size() && steps.size() < 48) {
    const std::string head = fields[next++];
    const int k = head.empty() ? 0 : static_cast<unsigned char>(head[0]) % kEngines;
    steps.push_back({k, head, next});
    answers[k].push_back(runStep(apis[k], head, fields, next));
  }
  for (int k = 0; k < kEngines; ++k) answers[k].push_back(setText(apis[k], apis[k].sets.empty() ? 0 : apis[k].sets[0]));

  // The replay: each engine's steps alone, on the default engine, from the
  // same files.
  for (int k = 0; k < kEngines; ++k) {
    rfsym::resetEngine();
    plainFrequency = Frequency{};
    FreqFunction(defaultFrequency);
    Api plain;
    plain.frequency = &plainFrequency;
    plain.dir = freshDirectory(k);
    std::size_t step = 0;
    for (const Taken& t : steps) {
      if (t.engine != k) continue;
      std::size_t at = t.first;
      const std::string answer = runStep(plain, t.head, fields, at);
      if (answer != answers[k][step])
        fail("engine %d, its step %zu: the handle gave\n  %s\nthe plain export\n  %s", k, step,
             answers[k][step].c_str(), answer.c_str());
      ++step;
    }
    const std::string last = setText(plain, plain.sets.empty() ? 0 : plain.sets[0]);
    if (last != answers[k][step])
      fail("engine %d at the end: the handle gave\n  %s\nthe plain export\n  %s", k,
           answers[k][step].c_str(), last.c_str());
  }
  for (Api& api : apis) rfsym_engine_free(api.engine);
  return 0;
}
