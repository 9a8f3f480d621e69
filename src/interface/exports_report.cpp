// The read report: what the last read of a set's symbol file did, line by
// line, handed out as a count and one record at a time.
#include <climits>

#include "engine/codes.h"
#include "interface/guard.h"
#include "interface/on_set.h"
#include "rfsym.h"
#include "symbols/read_report.h"

using rfsym::Engine;
using namespace rfsym::interface;
namespace symbols = rfsym::symbols;

namespace {

int kindCode(symbols::LineKind kind) {
  switch (kind) {
    case symbols::LineKind::kDefinition: return RFSYM_LINE_DEFINITION;
    case symbols::LineKind::kHeader: return RFSYM_LINE_HEADER;
    case symbols::LineKind::kComment: return RFSYM_LINE_COMMENT;
    case symbols::LineKind::kBlank: break;
  }
  return RFSYM_LINE_BLANK;
}

int outcomeCode(symbols::LineOutcome outcome) {
  switch (outcome) {
    case symbols::LineOutcome::kDefined: return RFSYM_LINE_DEFINED;
    case symbols::LineOutcome::kKept: return RFSYM_LINE_KEPT;
    case symbols::LineOutcome::kDropped: return RFSYM_LINE_DROPPED;
    case symbols::LineOutcome::kNone: break;
  }
  return RFSYM_LINE_NOT_DEFINITION;
}

const symbols::ReadReport& reportOf(Engine& e) { return e.sets.working->report; }

}  // namespace

extern "C" {

int rfsym_readReportCount(rfsym_engine* h, int set, int* count) {
  if (!count) return misuse();
  return onSet(h, set, [count](Engine& e) {
    std::size_t n = reportOf(e).size();
    *count = n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
    return static_cast<int>(kOk);
  });
}

int rfsym_readReportLine(rfsym_engine* h, int set, int index, rfsym_read_line* line) {
  if (!line) return misuse();
  return onSet(h, set, [index, line](Engine& e) {
    const symbols::ReadReport& r = reportOf(e);
    if (index < 0 || static_cast<std::size_t>(index) >= r.size()) return static_cast<int>(kNoSymbol);
    const symbols::ReportLine& l = r[static_cast<std::size_t>(index)];
    line->line = l.number;
    line->kind = kindCode(l.kind);
    line->outcome = outcomeCode(l.outcome);
    line->code = l.code;
    line->offset = l.offset;
    line->warning = l.warning;
    const symbols::ReportDetail& d = r.detail(l);
    line->name = r.text(l.name);
    line->missing = r.text(d.missing);
    line->message = r.text(d.message);
    line->reason = d.reason ? r.text(d.reason) : reasonText(l.code);
    line->warningText = r.text(d.warningText);
    return static_cast<int>(kOk);
  });
}

}  // extern "C"
