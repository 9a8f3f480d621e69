#include "session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "rfsym.h"
#include "text.h"

namespace rfsym::tool {

namespace {

// Room for any name, any stored expression and any message.
constexpr int kNameBuffer = RFSYM_MAX_NAME_LENGTH + 1;
constexpr unsigned kExpressionBuffer = RFSYM_MAX_EXPRESSION_LENGTH + 1;
constexpr int kMessageBuffer = RFSYM_MESSAGE_LENGTH + 1;

// The callback can carry no context, so the frequency it reports lives here;
// the tool is the only writer.
double g_frequency = 0.0;

double reportFrequency() { return g_frequency; }

// What a code means, for the codes whose message reads only "Syntax error".
struct Hint {
  int code;
  const char* text;
};

constexpr Hint kHints[] = {
    {1, "the definition has no name"},
    {2, "a name must begin with a letter"},
    {3, "the definition has no expression"},
    {4, "an operator stands where an operand is expected"},
    {5, "a parenthesis or a function call follows an operand"},
    {6, "a closing parenthesis has no opening one"},
    {8, "division by zero"},
    {9, "an opening parenthesis is never closed"},
    {10, "empty parentheses"},
    {15, "the set would no longer recalculate, so the change was undone"},
    {18, "out of memory"},
    {19, "the definition is empty"},
    {20, "unknown function, taken as 0"},
    {22, "an operand follows an operand"},
    {99, "the expression is empty"},
    {101, "the frequency file cannot be opened"},
    {108, "FREQTAB: negative column"},
    {109, "FREQTAB: the table has no such column"},
};

const char* hintFor(int code) {
  for (const Hint& h : kHints)
    if (h.code == code) return h.text;
  return nullptr;
}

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

}  // namespace

Problem takeLastError() {
  char buffer[kMessageBuffer];
  Problem p;
  p.code = getLastErrorMsg(buffer, kMessageBuffer);
  p.message = trimRight(buffer);  // "No File " carries a trailing blank
  return p;
}

bool isWarning(int code) {
  return code == RFSYM_ERR_UNKNOWN_FUNCTION || (code >= 101 && code <= 109);
}

std::string describe(const Problem& problem) {
  if (problem.code == 0) return problem.message;
  std::string text = problem.message + " (code " + std::to_string(problem.code);
  if (const char* hint = hintFor(problem.code)) text += std::string(": ") + hint;
  return text + ")";
}

void useFrequency(double frequency) {
  g_frequency = frequency;
  FreqFunction(reportFrequency);
}

void noFrequency() {
  g_frequency = 0.0;
  FreqFunction(nullptr);
}

// ---- SymbolSet -------------------------------------------------------------

SymbolSet SymbolSet::open(const std::string& file) {
  int index = -1;
  expect(openSymbols(file.c_str(), &index), "opening the symbol set");
  takeLastError();  // lines dropped while reading leave nothing worth reporting
  return SymbolSet(index);
}

SymbolSet SymbolSet::scratch() {
  int index = -1;
  expect(newSymbols(&index), "creating a symbol set");
  return SymbolSet(index);
}

SymbolSet::SymbolSet(SymbolSet&& other) noexcept : index_(other.index_) { other.index_ = -1; }

SymbolSet& SymbolSet::operator=(SymbolSet&& other) noexcept {
  if (this != &other) {
    if (index_ >= 0) closeSymbols(index_);
    index_ = other.index_;
    other.index_ = -1;
  }
  return *this;
}

SymbolSet::~SymbolSet() {
  if (index_ >= 0) closeSymbols(index_);
}

int SymbolSet::count() const {
  int n = 0;
  expect(getSymbolsCount(index_, &n), "counting the symbols");
  return n;
}

double SymbolSet::value(int position) const {
  double v = 0.0;
  expect(getSymbolValueX(index_, position, &v), "reading a symbol value");
  return v;
}

std::vector<Symbol> SymbolSet::symbols() const {
  // Walking with the current symbol is linear; addressing by position would
  // walk the list from its start for every symbol.
  std::vector<Symbol> all;
  char name[kNameBuffer];
  char expression[kExpressionBuffer];
  for (int s = firstCurrentSymbol(index_); s == RFSYM_OK; s = nextCurrentSymbol(index_)) {
    Symbol symbol;
    expect(getCurrentSymbolName(index_, name, kNameBuffer), "reading a symbol name");
    expect(getCurrentSymbolExpression(index_, expression, kExpressionBuffer),
           "reading a symbol expression");
    expect(getCurrentSymbolValue(index_, &symbol.value), "reading a symbol value");
    symbol.name = name;
    symbol.expression = expression;
    all.push_back(std::move(symbol));
  }
  return all;
}

std::vector<double> SymbolSet::values() const {
  std::vector<double> all;
  for (int s = firstCurrentSymbol(index_); s == RFSYM_OK; s = nextCurrentSymbol(index_)) {
    double v = 0.0;
    expect(getCurrentSymbolValue(index_, &v), "reading a symbol value");
    all.push_back(v);
  }
  return all;
}

std::string SymbolSet::expression(const std::string& name) const {
  char expression[kExpressionBuffer];
  expect(getSymbolExpression(index_, name.c_str(), expression, kExpressionBuffer),
         "reading a symbol expression");
  return expression;
}

int SymbolSet::position(const std::string& name) const {
  if (isSymbol(index_, name.c_str()) != RFSYM_OK) return -1;
  int p = -1;
  getSymbolIndex(index_, name.c_str(), &p);
  return p;
}

std::vector<std::string> SymbolSet::directDependants(const std::string& name) const {
  // The list is cut, and its count negative, while the buffer is too short.
  std::string buffer(4096, '\0');
  int n = 0;
  for (;;) {
    int length = static_cast<int>(buffer.size()) - 1;
    expect(getSymbolDependency(index_, name.c_str(), buffer.data(), length, &n),
           "listing the dependants");
    if (n >= 0) break;
    buffer.assign(buffer.size() * 2, '\0');
  }
  if (n == 0) return {};
  return splitList(buffer.c_str());
}

std::vector<int> SymbolSet::units() const {
  std::vector<int> codes(5, -1);
  expect(getSymbolUnit(index_, codes.data()), "reading the unit codes");
  return codes;
}

Outcome SymbolSet::recalculate() const {
  takeLastError();  // a success leaves the last error alone: start from 0
  expect(recalculateSymbols(index_), "recalculating the set");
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
  int status = evaluateExpressionMP(index_, text.c_str(), static_cast<int>(parameters.size()),
                                    namePointers.data(), values.data(), &result);
  Outcome o = outcomeOf(status);
  o.value = result;
  return o;
}

Outcome SymbolSet::define(std::string_view definition) const {
  std::size_t eq = definition.find('=');
  if (eq == std::string_view::npos)
    return refused("'" + std::string(definition) + "' is not of the form NAME=EXPRESSION");
  std::string name = removeBlanks(definition.substr(0, eq));
  std::string text(definition);
  takeLastError();
  int status;
  if (has(name) && findCurrentSymbol(index_, name.c_str()) == RFSYM_OK)
    status = setCurrentSymbol(index_, text.c_str());  // in place; keeps its position
  else
    status = addSymbol(index_, std::string(definition.substr(0, eq)).c_str(),
                       text.c_str() + eq + 1);
  Outcome o = outcomeOf(status);
  if (o.ok) getSymbolValue(index_, name.c_str(), &o.value);
  return o;
}

Outcome SymbolSet::probe(std::string_view definition) const {
  std::string text(definition);
  // The stand-in is an unnamed symbol at the end, made once: a definition
  // that fails leaves it as it was, and taking it away would recalculate
  // the whole set every time.
  char name[kNameBuffer] = "";
  bool standIn = lastCurrentSymbol(index_) == RFSYM_OK &&
                 getCurrentSymbolName(index_, name, kNameBuffer) == RFSYM_OK && name[0] == '\0';
  if (!standIn) expect(newSymbolAfterCurrent(index_), "making room for a symbol");
  takeLastError();
  Outcome o = outcomeOf(setCurrentSymbol(index_, text.c_str()));
  if (o.ok) deleteCurrentSymbol(index_);  // the symbol it became
  takeLastError();
  return o;
}

Outcome SymbolSet::remove(const std::string& name) const {
  if (findCurrentSymbol(index_, name.c_str()) != RFSYM_OK)
    return refused("no symbol '" + name + "'");
  takeLastError();
  return outcomeOf(deleteCurrentSymbol(index_));
}

Outcome SymbolSet::save(const std::string& file) const {
  takeLastError();
  int status = file.empty() ? saveSymbols(index_) : saveAsSymbols(index_, file.c_str());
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
