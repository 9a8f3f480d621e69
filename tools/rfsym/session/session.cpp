#include "session/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "rfsym.h"
#include "text/text.h"

namespace rfsym::tool {

namespace {

// Room for any name, any stored expression and any message.
constexpr int kNameBuffer = RFSYM_MAX_NAME_LENGTH + 1;
constexpr unsigned kExpressionBuffer = RFSYM_MAX_EXPRESSION_LENGTH + 1;
constexpr int kMessageBuffer = RFSYM_MESSAGE_LENGTH + 1;

// The tool's own engine: everything it opens lives there, and the
// diagnostics of its failures are asked of it.
rfsym_engine* engine() {
  static std::unique_ptr<rfsym_engine, void (*)(rfsym_engine*)> e(rfsym_engine_new(),
                                                                   rfsym_engine_free);
  if (!e) throw ToolError("out of memory");
  return e.get();
}

// The frequency FREQ() sees, handed to the callback as its user data.
double g_frequency = 0.0;
bool g_hasFrequency = false;

double reportFrequency(void* user) { return *static_cast<const double*>(user); }


// Fails with the library's reason when status is not 0.
void expect(int status, const char* what) {
  if (status != RFSYM_OK)
    throw ToolError(std::string(what) + " failed (status " + std::to_string(status) + ")");
}

// The outcome of an operation whose status the export returns.
Outcome outcomeOf(int status) {
  Outcome o;
  o.status = status;
  o.ok = status == RFSYM_OK;
  o.problem = takeLastError();
  return o;
}

// An outcome the tool itself decides, with a reason of its own.
Outcome refused(std::string reason) {
  Outcome o;
  o.ok = false;
  o.status = RFSYM_NO_SYMBOL;
  o.problem.message = std::move(reason);
  return o;
}

// The libraries a function may be in, each registered on an engine of its
// own that only answers what is in it.
constexpr const char* kLibraries[] = {"rf"};

using EngineHandle = std::unique_ptr<rfsym_engine, void (*)(rfsym_engine*)>;

rfsym_engine* libraryEngine(std::size_t index) {
  static std::vector<EngineHandle> engines = [] {
    std::vector<EngineHandle> all;
    for (const char* library : kLibraries) {
      all.emplace_back(rfsym_engine_new(), rfsym_engine_free);
      if (all.back()) rfsym_useFunctions(all.back().get(), library);
    }
    return all;
  }();
  if (!engines[index]) throw ToolError("out of memory");
  return engines[index].get();
}

// The reason of an unknown function that a library has, with the option
// that switches the library on.
std::string withLibraryOption(int code, std::string reason) {
  const std::string tail = " function library";
  if (code != 20 || reason.size() < tail.size() ||
      reason.compare(reason.size() - tail.size(), tail.size(), tail) != 0)
    return reason;
  std::size_t start = reason.rfind(' ', reason.size() - tail.size() - 1);
  std::string library = reason.substr(start + 1, reason.size() - tail.size() - start - 1);
  return reason + " (--functions " + library + ")";
}

}  // namespace

void useFunctionLibrary(const std::string& library) {
  if (library.empty()) return;
  int status = rfsym_useFunctions(engine(), library.c_str());
  if (status == RFSYM_NO)
    throw ToolError("--functions: there is no function library '" + library + "' (there is rf)",
                    kExitUsage);
  expect(status, "rfsym_useFunctions");
}

bool registeredFunction(const std::string& name, int& least, int& most) {
  rfsym_builtin_info info{};
  if (rfsym_functionInfo(engine(), name.c_str(), &info) != RFSYM_OK) return false;
  least = info.minArguments;
  most = info.maxArguments;
  return true;
}

std::string functionLibraryOf(const std::string& name) {
  for (std::size_t i = 0; i < std::size(kLibraries); ++i) {
    rfsym_builtin_info info{};
    if (rfsym_functionInfo(libraryEngine(i), name.c_str(), &info) == RFSYM_OK) return kLibraries[i];
  }
  return {};
}

std::string functionLibraryHint(const std::string& name) {
  int least = 0, most = 0;
  std::string library = functionLibraryOf(name);
  if (library.empty() || registeredFunction(name, least, most)) return {};
  std::string upper;
  for (char c : name) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return "; " + upper + " is in the " + library + " function library (--functions " + library + ")";
}

Problem takeLastError() {
  char buffer[kMessageBuffer];
  Problem p;
  p.code = rfsym_getLastErrorMsg(engine(), buffer, kMessageBuffer);
  p.message = trimRight(buffer);  // "No File " carries a trailing blank
  if (p.code == 0) return p;
  char reason[kMessageBuffer], symbol[kNameBuffer], file[kExpressionBuffer];
  rfsym_errorReason(engine(), p.code, reason, kMessageBuffer);
  rfsym_errorSymbol(engine(), symbol, kNameBuffer);
  rfsym_warningFile(engine(), file, static_cast<int>(kExpressionBuffer));
  rfsym_errorPosition(engine(), &p.offset);
  p.reason = withLibraryOption(p.code, reason);
  p.symbol = symbol;
  p.file = file;
  return p;
}

bool isWarning(int code) { return RFSYM_IS_WARNING(code); }

std::string describe(const Problem& problem) {
  if (problem.code == 0) return problem.message;
  std::string text = problem.message + " (code " + std::to_string(problem.code);
  if (!problem.reason.empty()) text += ": " + problem.reason;
  if (!problem.file.empty()) text += ", " + problem.file;
  return text + ")";
}

void useFrequency(double frequency) {
  g_frequency = frequency;
  g_hasFrequency = true;
  rfsym_FreqFunction(engine(), reportFrequency, &g_frequency);
}

void noFrequency() {
  g_frequency = 0.0;
  g_hasFrequency = false;
  rfsym_FreqFunction(engine(), nullptr, nullptr);
}

std::optional<double> frequencyInForce() {
  if (!g_hasFrequency) return std::nullopt;
  return g_frequency;
}

void applyFrequency(const std::optional<double>& frequency) {
  if (frequency)
    useFrequency(*frequency);
  else
    noFrequency();
}

double sweepFrequency(double from, double to, int points, bool log, int i) {
  if (i <= 0) return from;
  if (points > 1 && i == points - 1) return to;  // the last point is the end, not its rounding
  double t = points <= 1 ? 0.0 : static_cast<double>(i) / (points - 1);
  if (log) return std::pow(10.0, std::log10(from) * (1 - t) + std::log10(to) * t);
  double span = to - from;
  return std::isfinite(span) ? from + span * t : from * (1 - t) + to * t;
}

std::vector<double> sweepFrequencies(double from, double to, int points, bool log) {
  std::vector<double> f;
  for (int i = 0; i < points; ++i) f.push_back(sweepFrequency(from, to, points, log, i));
  return f;
}

Problem problemOfCode(int code, const std::string& name, const std::string& file) {
  char message[kMessageBuffer], reason[kMessageBuffer];
  rfsym_codeMessage(code, name.c_str(), message, kMessageBuffer);
  rfsym_errorReason(engine(), code, reason, kMessageBuffer);
  Problem p;
  p.code = code;
  p.message = trimRight(message);
  p.reason = withLibraryOption(code, reason);
  p.symbol = name;
  p.file = file;
  return p;
}

// ---- SymbolSet -------------------------------------------------------------

bool ReadLine::dropped() const { return outcome == RFSYM_LINE_DROPPED; }
bool ReadLine::kept() const { return outcome == RFSYM_LINE_KEPT; }

SymbolSet SymbolSet::open(const std::string& file, ReadMode mode) {
  int index = -1;
  if (mode == ReadMode::Keeping)
    expect(rfsym_openSymbolsWith(engine(), file.c_str(), RFSYM_OPEN_KEEP_FAILING, &index),
           "opening the symbol set");
  else
    expect(rfsym_openSymbols(engine(), file.c_str(), &index), "opening the symbol set");
  takeLastError();  // what the read met stays in its report, line by line
  SymbolSet set(index);
  set.readAt_ = frequencyInForce();
  return set;
}

std::vector<ReadLine> SymbolSet::readReport() const {
  int count = 0;
  expect(rfsym_readReportCount(engine(), index_, &count), "reading the read report");
  std::vector<ReadLine> report;
  report.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    rfsym_read_line l{};
    expect(rfsym_readReportLine(engine(), index_, i, &l), "reading the read report");
    ReadLine r;
    r.line = l.line;
    r.kind = l.kind;
    r.outcome = l.outcome;
    r.problem.code = l.code;
    r.problem.message = trimRight(l.message);
    r.problem.reason = l.reason;
    r.problem.symbol = l.name;
    r.problem.offset = l.offset;
    r.warning = l.warning;
    r.warningText = l.warningText;
    r.name = l.name;
    r.missing = l.missing;
    report.push_back(std::move(r));
  }
  return report;
}

std::optional<std::pair<double, double>> SymbolSet::tableRange(int n) const {
  double first = 0.0, last = 0.0;
  int status = rfsym_freqTableRange(engine(), index_, n, &first, &last);
  takeLastError();
  if (status != RFSYM_OK) return std::nullopt;
  return std::make_pair(first, last);
}

SymbolSet SymbolSet::scratch() {
  int index = -1;
  expect(rfsym_newSymbols(engine(), &index), "creating a symbol set");
  return SymbolSet(index);
}

SymbolSet::SymbolSet(SymbolSet&& other) noexcept : index_(other.index_), readAt_(other.readAt_) {
  other.index_ = -1;
}

SymbolSet& SymbolSet::operator=(SymbolSet&& other) noexcept {
  if (this != &other) {
    if (index_ >= 0) rfsym_closeSymbols(engine(), index_);
    index_ = other.index_;
    readAt_ = other.readAt_;
    other.index_ = -1;
  }
  return *this;
}

SymbolSet::~SymbolSet() {
  if (index_ >= 0) rfsym_closeSymbols(engine(), index_);
}

int SymbolSet::count() const {
  int n = 0;
  expect(rfsym_getSymbolsCount(engine(), index_, &n), "counting the symbols");
  return n;
}

double SymbolSet::value(int position) const {
  double v = 0.0;
  expect(rfsym_getSymbolValueX(engine(), index_, position, &v), "reading a symbol value");
  return v;
}

std::vector<Symbol> SymbolSet::symbols() const {
  // Walking with the current symbol is linear; addressing by position would
  // walk the list from its start for every symbol.
  std::vector<Symbol> all;
  char name[kNameBuffer];
  char expression[kExpressionBuffer];
  for (int s = rfsym_firstCurrentSymbol(engine(), index_); s == RFSYM_OK; s = rfsym_nextCurrentSymbol(engine(), index_)) {
    Symbol symbol;
    expect(rfsym_getCurrentSymbolName(engine(), index_, name, kNameBuffer), "reading a symbol name");
    expect(rfsym_getCurrentSymbolExpression(engine(), index_, expression, kExpressionBuffer),
           "reading a symbol expression");
    expect(rfsym_getCurrentSymbolValue(engine(), index_, &symbol.value), "reading a symbol value");
    symbol.name = name;
    symbol.expression = expression;
    all.push_back(std::move(symbol));
  }
  return all;
}

std::vector<double> SymbolSet::values() const {
  std::vector<double> all;
  for (int s = rfsym_firstCurrentSymbol(engine(), index_); s == RFSYM_OK; s = rfsym_nextCurrentSymbol(engine(), index_)) {
    double v = 0.0;
    expect(rfsym_getCurrentSymbolValue(engine(), index_, &v), "reading a symbol value");
    all.push_back(v);
  }
  return all;
}

std::string SymbolSet::expression(const std::string& name) const {
  char expression[kExpressionBuffer];
  expect(rfsym_getSymbolExpression(engine(), index_, name.c_str(), expression, kExpressionBuffer),
         "reading a symbol expression");
  return expression;
}

int SymbolSet::position(const std::string& name) const {
  if (rfsym_isSymbol(engine(), index_, name.c_str()) != RFSYM_OK) return -1;
  int p = -1;
  rfsym_getSymbolIndex(engine(), index_, name.c_str(), &p);
  return p;
}

std::vector<std::string> SymbolSet::directDependants(const std::string& name) const {
  // The list is cut, and its count negative, while the buffer is too short.
  std::string buffer(4096, '\0');
  int n = 0;
  for (;;) {
    int length = static_cast<int>(buffer.size()) - 1;
    expect(rfsym_getSymbolDependency(engine(), index_, name.c_str(), buffer.data(), length, &n),
           "listing the dependants");
    if (n >= 0) break;
    buffer.assign(buffer.size() * 2, '\0');
  }
  if (n == 0) return {};
  return splitList(buffer.c_str());
}

std::vector<int> SymbolSet::units() const {
  std::vector<int> codes(5, -1);
  expect(rfsym_getSymbolUnit(engine(), index_, codes.data()), "reading the unit codes");
  return codes;
}

Outcome SymbolSet::recalculate() const {
  takeLastError();  // a success leaves the last error alone: start from 0
  expect(rfsym_recalculateSymbols(engine(), index_), "recalculating the set");
  Problem p = takeLastError();
  Outcome o;
  o.ok = p.code == 0 || isWarning(p.code);
  o.status = o.ok ? RFSYM_OK : RFSYM_FAILED;
  o.problem = p;
  return o;
}

Outcome SymbolSet::evaluate(std::string_view expression,
                            const std::vector<Parameter>& parameters) const {
  std::vector<std::string> names;
  std::vector<const char*> namePointers;
  std::vector<double> values;
  for (const Parameter& p : parameters) names.push_back(p.name);
  for (const std::string& n : names) namePointers.push_back(n.c_str());
  for (const Parameter& p : parameters) values.push_back(p.value);
  std::string text(expression);
  takeLastError();
  double result = 0.0;
  int status = rfsym_evaluateExpressionMP(engine(), index_, text.c_str(), static_cast<int>(parameters.size()),
                                    namePointers.data(), values.data(), &result);
  Outcome o = outcomeOf(status);
  o.value = result;
  return o;
}

Solution SymbolSet::solve(const std::string& target, double goal, const std::string& varied,
                          double lower, double upper, double tolerance) const {
  takeLastError();
  Solution r;
  r.outcome.status = rfsym_solveSymbol(engine(), index_, target.c_str(), goal, varied.c_str(), lower,
                                       upper, tolerance, 0, &r.value, &r.iterations, &r.reached);
  r.outcome.ok = r.outcome.status == RFSYM_OK;
  r.outcome.value = r.value;
  r.outcome.problem = takeLastError();
  return r;
}

Outcome SymbolSet::define(std::string_view definition) const {
  std::size_t eq = definition.find('=');
  if (eq == std::string_view::npos)
    return refused("'" + std::string(definition) + "' is not of the form NAME=EXPRESSION");
  std::string name = removeBlanks(definition.substr(0, eq));
  std::string text(definition);
  takeLastError();
  int status;
  bool appended = false;
  if (has(name) && rfsym_findCurrentSymbol(engine(), index_, name.c_str()) == RFSYM_OK) {
    status = rfsym_setCurrentSymbol(engine(), index_, text.c_str());  // in place; keeps its position
  } else {
    status = rfsym_addSymbol(engine(), index_, std::string(definition.substr(0, eq)).c_str(),
                       text.c_str() + eq + 1);
    appended = true;
  }
  Outcome o = outcomeOf(status);
  // The place is in the expression addSymbol was given, or (code 15) in
  // another symbol's: make it one in the whole definition, or none.
  int& at = o.problem.offset;
  if (o.problem.code == 15) at = -1;
  else if (appended && at >= 0) at += static_cast<int>(eq) + 1;
  if (o.ok) rfsym_getSymbolValue(engine(), index_, name.c_str(), &o.value);
  return o;
}

Outcome SymbolSet::setValue(const std::string& name, double value) const {
  takeLastError();
  int status = rfsym_setSymbolNumber(engine(), index_, name.c_str(), value);
  Outcome o;
  o.status = status;
  o.problem = takeLastError();  // the outcome of the redefinition is told here only
  o.ok = status == RFSYM_OK && (o.problem.code == 0 || isWarning(o.problem.code));
  if (o.ok) rfsym_getSymbolValue(engine(), index_, name.c_str(), &o.value);
  return o;
}

Outcome SymbolSet::probe(std::string_view definition) const {
  std::string text(definition);
  // The stand-in is an unnamed symbol at the end, made once: a definition
  // that fails leaves it as it was, and taking it away would recalculate
  // the whole set every time.
  char name[kNameBuffer] = "";
  bool standIn = rfsym_lastCurrentSymbol(engine(), index_) == RFSYM_OK &&
                 rfsym_getCurrentSymbolName(engine(), index_, name, kNameBuffer) == RFSYM_OK && name[0] == '\0';
  if (!standIn) expect(rfsym_newSymbolAfterCurrent(engine(), index_), "making room for a symbol");
  takeLastError();
  Outcome o = outcomeOf(rfsym_setCurrentSymbol(engine(), index_, text.c_str()));
  if (o.ok) rfsym_deleteCurrentSymbol(engine(), index_);  // the symbol it became
  takeLastError();
  return o;
}

Outcome SymbolSet::remove(const std::string& name) const {
  if (rfsym_findCurrentSymbol(engine(), index_, name.c_str()) != RFSYM_OK)
    return refused("no symbol '" + name + "'");
  takeLastError();
  return outcomeOf(rfsym_deleteCurrentSymbol(engine(), index_));
}

Outcome SymbolSet::save(const std::string& file) const {
  takeLastError();
  int status = file.empty() ? rfsym_saveSymbols(engine(), index_) : rfsym_saveAsSymbols(engine(), index_, file.c_str());
  return outcomeOf(status);
}

// ---- files and lists ---------------------------------------------------------

void requireReadableFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw ToolError("cannot read '" + path + "': not a regular file");
  std::ifstream probe(path, std::ios::binary);
  if (!probe) throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
}

std::vector<std::string> splitList(std::string_view text) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    if (!part.empty()) parts.emplace_back(part);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return parts;
}

}  // namespace rfsym::tool
