// FREQTAB: a table column interpolated at the host's current frequency.
#include <optional>

#include "frequency/freq_tables.h"
#include "frequency/frequency.h"
#include "engine/codes.h"
#include "engine/engine.h"
#include "engine/set_table.h"

namespace rfsym::frequency {

namespace {

// x cut toward zero, or nothing for a NaN or a value whose integral part
// lies beyond an int (converting those would be undefined).
std::optional<int> truncToInt(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::nullopt;
  return static_cast<int>(x);
}

// The row i with F(i-1) <= f < F(i), for F(0) < f < F(last).  The
// frequencies strictly increase, so the binary search finds the interval a
// scan from the first row would find.
std::size_t upperRow(const FreqTable& t, std::size_t last, double f) {
  std::size_t low = 1, high = last;  // F(high) > f holds throughout
  while (low < high) {
    std::size_t mid = low + (high - low) / 2;
    if (t.at(mid, 0) > f)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

// Column c of t at f, held at the first and last rows' values outside the
// table; the interpolation keeps its order of operations, so results are
// the same bit for bit as a row-by-row scan.
double interpolate(const FreqTable& t, std::size_t c, double f) {
  std::size_t last = t.rowCount() - 1;
  if (!(f > t.at(0, 0))) return t.at(0, c);  // a NaN frequency lands here too
  if (!(f < t.at(last, 0))) return t.at(last, c);
  std::size_t i = upperRow(t, last, f);
  double x0 = t.at(i - 1, 0), x1 = t.at(i, 0);
  double p = t.at(i - 1, c), q = t.at(i, c);
  return p + ((q - p) * (f - x0)) / (x1 - x0);
}

// The table of the current set that has column c, or null with the code
// that says why.
const FreqTable* tableWithColumn(Engine& e, int table, std::optional<int> c, int& code) {
  const FreqTable* t = findFreqTable(e, table);
  if (!t) {
    code = kNoStructure;
    return nullptr;
  }
  if (!t->hasRows() || !c || t->width < static_cast<std::size_t>(*c) + 1) {
    code = kNoColumn;
    return nullptr;
  }
  return t;
}

}  // namespace

namespace {

// While the host's callback runs inside an evaluation, the exports that
// change or release a set are refused (code 27); one that reads another
// set or makes a new one selects it, so the set of the evaluation is made
// current again when the callback returns.  The evaluation's recalculation
// and the frequencies it heard belong to its own list and text: they are
// set aside, so that what the callback reads or evaluates sees its set as
// it is, and an evaluation it starts asks the host afresh.
class CallbackScope {
 public:
  explicit CallbackScope(Engine& e)
      : e_(e),
        selection_(engine::currentSelection(e)),
        recalculation_(e.recalculation),
        heard_(e.heard) {
    ++e_.callbackDepth;
    e_.recalculation = nullptr;
    e_.heard = {};
  }
  ~CallbackScope() {
    e_.heard = heard_;
    e_.recalculation = recalculation_;
    --e_.callbackDepth;
    engine::restoreSelection(e_, selection_);
  }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  Engine& e_;
  engine::Selection selection_;
  const symbols::Recalculation* recalculation_;
  engine::HeardFrequencies heard_;
};

// The callback's answer, or the code of the failure: an exception of the
// host's is caught here, where it leaves the host, and a callback refused
// for depth while this one ran fails this one too, so that the evaluation
// that began the chain gets no number.  The refusals are counted, never
// reset, so that the rule needs no outermost callback to end it.
int askHost(Engine& e, double& f) {
  if (e.callbackDepth >= kMaxCallbackDepth) {
    ++e.callbackRefusals;
    return engine::kCallbackDepth;
  }
  const std::uint64_t refusals = e.callbackRefusals;
  CallbackScope scope(e);
  try {
    f = e.callbacks.currentFrequency();
  } catch (...) {
    return engine::kCallbackFailed;
  }
  return e.callbackRefusals != refusals ? engine::kCallbackDepth : engine::kOk;
}

}  // namespace

// The host callback is asked afresh at every use; its answer is not tested.
bool currentFrequency(Engine& e, double& f) {
  f = 0.0;
  if (e.heard.count > 0) {  // already given, for an evaluation read again
    --e.heard.count;
    f = *e.heard.values++;
    return true;
  }
  int failure = e.heard.failure;  // the host failed the first reading: not asked again
  if (!failure) {
    if (!e.callbacks.frequency.plain && !e.callbacks.frequency.withUser) return true;
    failure = askHost(e, f);
    if (!failure) return true;
  }
  f = 0.0;
  e.error.set(failure);
  return false;
}

// The column is tested before the file is read, and the file is read before
// the host is asked for the frequency: a failed lookup never calls it.
int lookupFreqTable(Engine& e, double n, double c, double& value) {
  value = 0.0;
  if (c <= -1.0) return kNegativeColumn;  // cuts to a negative number, an int or not
  std::optional<int> column = truncToInt(c);
  int table = truncToInt(n).value_or(-1);  // -1 finds no record
  if (int code = readFreqFile(e, table)) return code;
  int code = kTableReady;
  if (!tableWithColumn(e, table, column, code)) return code;
  double f = 0.0;
  if (!currentFrequency(e, f)) return kNoFrequency;
  // A callback must not call back into the library; one that does may have
  // emptied or switched the cache, so the table is found again, not trusted.
  const FreqTable* t = tableWithColumn(e, table, column, code);
  if (!t) return code;
  value = interpolate(*t, static_cast<std::size_t>(*column), f);
  return kTableReady;
}

// A failing lookup gives 0 and a warning; only the host fails the call.
double evaluateFreqTab(Engine& e, double n, double c, TableCall& outcome) {
  std::optional<int> table = truncToInt(n);
  if (table) addFreqTable(e, *table);
  double v = 0.0;
  int code = lookupFreqTable(e, n, c, v);
  outcome = code == kTableReady ? TableCall::kValue
            : code == kNoFrequency ? TableCall::kNoFrequency
                                   : TableCall::kWarned;
  if (outcome != TableCall::kWarned) return v;
  e.error.set(engine::kFreqBase + code);
  e.error.diag.clean = false;
  e.error.diag.file = table && *table >= 0 ? freqFileName(e, *table) : std::string();
  return v;
}

double evaluateFreqTab(Engine& e, double n, double c) {
  TableCall outcome = TableCall::kValue;
  return evaluateFreqTab(e, n, c, outcome);
}

}  // namespace rfsym::frequency
