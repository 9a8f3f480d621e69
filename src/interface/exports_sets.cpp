// The set lifecycle exports and getLastErrorMsg.
#include <algorithm>
#include <memory>
#include <string>

#include "frequency/frequency.h"
#include "engine/codes.h"
#include "platform/textfile.h"
#include "interface/guard.h"
#include "interface/on_set.h"
#include "engine/set_table.h"
#include "rfsym.h"
#include "symbols/symbols.h"

using rfsym::Engine;
using namespace rfsym::interface;
namespace symbols = rfsym::symbols;

namespace {

// Reads fileName into the working state.  A read that fails half-way (out
// of memory, a file that cannot be read) puts the unit codes of a header
// line it met back as they were; false with code 26 for a file that exists
// but cannot be read.
bool readWhole(Engine& e, const std::string& fileName, symbols::ReadOptions options) {
  int units[rfsym::kUnitCount];
  std::copy(e.units, e.units + rfsym::kUnitCount, units);
  bool read = false;
  try {
    read = symbols::readSymbolFile(e, fileName, options);
  } catch (...) {
    std::copy(units, units + rfsym::kUnitCount, e.units);
    throw;
  }
  if (read) return true;
  std::copy(units, units + rfsym::kUnitCount, e.units);
  e.error.set(kNotRead);
  return false;
}

// Reads the current set's file into a record of its own, which takes the
// set's place only once the whole file is in: a failed reload leaves the set
// as it was, so that a host that saves it next does not lose its file.
int reload(Engine& e, symbols::ReadOptions options) {
  SetTable& t = e.sets;
  if (t.current < 0) {  // no record to keep, and no file name: it only empties
    symbols::readSymbolFile(e, std::string(), options);
    return kOk;
  }
  auto fresh = std::make_unique<SetRecord>();
  fresh->fileName = e.fileName();
  SetRecord* old = t.working;
  t.working = fresh.get();
  bool read = false;
  try {
    read = readWhole(e, fresh->fileName, options);
  } catch (...) {
    t.working = old;
    throw;
  }
  if (!read) {
    t.working = old;
    return kFailed;
  }
  t.slots[t.current] = std::move(fresh);  // the old symbols and tables go
  t.working = t.slots[t.current].get();
  return kOk;
}

// Takes the lowest free slot for a new set named fileName.
int newSet(rfsym_engine* h, int* setIndex, const char* fileName, bool read,
           symbols::ReadOptions options = {}) {
  if (!setIndex) return misuse();
  return guarded(h, [&](Engine& e) -> int {
    int slot = freeSlot(e);
    if (slot < 0) return kFull;
    std::string name = fileName ? fileName : "";
    occupySlot(e, slot, name);
    bool whole = true;
    try {
      if (read) whole = readWhole(e, name, options);
    } catch (...) {  // a set the host never hears of must not hold a slot
      releaseCurrentSlot(e);
      throw;
    }
    if (!whole) {
      releaseCurrentSlot(e);
      return kFailed;
    }
    *setIndex = slot;
    return kOk;
  });
}

// The options a flags argument asks for; false for a bit no option has.
bool readOptions(int flags, symbols::ReadOptions& options) {
  if ((flags & ~RFSYM_OPEN_KEEP_FAILING) != 0) return false;
  options.keepFailing = (flags & RFSYM_OPEN_KEEP_FAILING) != 0;
  return true;
}

// Saves the current set to its file name; a save that does not reach the
// disk whole is reported with 25, one refused so that the file's owner
// keeps it whole with 28; the system's reason stays for rfsym_errorReason.
int save(Engine& e) {
  rfsym::platform::SaveResult r = symbols::writeSymbolFile(e, e.fileName());
  if (r) return kOk;
  e.error.set(r.status == rfsym::platform::SaveStatus::kNotReplaced ? kNotReplaced : kNotWritten);
  e.error.diag.clear();
  e.error.diag.clean = false;
  e.error.diag.saveReason = r.reason();
  return kFailed;
}

}  // namespace

extern "C" {

int rfsym_openSymbols(rfsym_engine* h, const char* fileName, int* setIndex) {
  return newSet(h, setIndex, fileName, true);
}

int rfsym_openSymbolsWith(rfsym_engine* h, const char* fileName, int flags, int* setIndex) {
  symbols::ReadOptions options;
  if (!readOptions(flags, options)) return misuse();
  return newSet(h, setIndex, fileName, true, options);
}

int rfsym_newSymbols(rfsym_engine* h, int* setIndex) { return newSet(h, setIndex, nullptr, false); }

int rfsym_closeSymbols(rfsym_engine* h, int set) {
  return onSetChanging(h, set, [](Engine& e) {
    releaseCurrentSlot(e);
    return kOk;
  });
}

int rfsym_reloadSymbols(rfsym_engine* h, int set) {
  return onSetChanging(h, set, [](Engine& e) { return reload(e, {}); });
}

int rfsym_reloadSymbolsWith(rfsym_engine* h, int set, int flags) {
  symbols::ReadOptions options;
  if (!readOptions(flags, options)) return misuse();
  return onSetChanging(h, set, [options](Engine& e) { return reload(e, options); });
}

int rfsym_clearSymbols(rfsym_engine* h, int set) {
  return onSetChanging(h, set, [](Engine& e) {
    symbols::clearSymbolList(e);
    return kOk;
  });
}

int rfsym_saveSymbols(rfsym_engine* h, int set) { return onSet(h, set, save); }

// The working state of no set is bound to no file, ever: a host holding a
// stale index after closeSymbols would otherwise write an empty set over a
// file of the user's and be told it worked.
int rfsym_saveAsSymbols(rfsym_engine* h, int set, const char* fileName) {
  return onSetChanging(h, set, [fileName](Engine& e) {
    if (e.sets.current >= 0) e.sets.working->fileName = fileName ? fileName : "";
    return save(e);
  });
}

int rfsym_recalculateSymbols(rfsym_engine* h, int set) {
  return onSetChanging(h, set, [](Engine& e) {
    symbols::recalculateAll(e);
    return kOk;
  });
}

int rfsym_getSymbolsCount(rfsym_engine* h, int set, int* count) {
  if (!count) return misuse();
  return onSet(h, set, [count](Engine& e) {
    *count = symbols::symbolCount(e);
    return kOk;
  });
}

int rfsym_getLastErrorMsg(rfsym_engine* h, char* buffer, int size) {
  Engine* found = rfsym::fromHandle(h);
  if (!found) return kMisuse;
  Engine& e = *found;
  int code = e.error.last;
  if (size <= 0) return code;
  if (!buffer) return code;  // nowhere to write: the error stays for a later read
  composeMessage(code, e.error.name, buffer, static_cast<std::size_t>(size));
  e.error.set(kOk);
  return code;
}

}  // extern "C"
