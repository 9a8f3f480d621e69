// The peer engines, each one-shot as a host would use it: the text is handed
// over and parsed again at every evaluation, the names being variables
// defined once.
#include <string>
#include <vector>

#include "corpus.h"
#include "engines.h"

#ifdef RFSYM_BENCH_MUPARSER
#include <muParser.h>
#endif
#ifdef RFSYM_BENCH_FPARSER
#include <fparser.hh>
#endif

namespace rfsym::bench {

#ifdef RFSYM_BENCH_MUPARSER

namespace {

// muparser: SetExpr then Eval, the names bound as variables.
class MuparserOneShot final : public OneShotEngine {
 public:
  MuparserOneShot() : texts_(peerTexts()), values_(peerValues()) {
    const std::vector<Name>& names = corpusNames();
    for (std::size_t i = 0; i < names.size(); ++i) parser_.DefineVar(names[i].name, &values_[i]);
  }
  bool evaluate(std::size_t i, double& value) override {
    try {
      parser_.SetExpr(texts_[i]);
      value = parser_.Eval();
      return true;
    } catch (const mu::Parser::exception_type&) {
      return false;
    }
  }

 private:
  mu::Parser parser_;
  std::vector<std::string> texts_;
  std::vector<double> values_;  // the variables' storage: never resized
};

}  // namespace

std::unique_ptr<OneShotEngine> makeMuparser() { return std::make_unique<MuparserOneShot>(); }

#else

std::unique_ptr<OneShotEngine> makeMuparser() { return nullptr; }

#endif

#ifdef RFSYM_BENCH_FPARSER

namespace {

// fparser: Parse with the list of names, then Eval with their values.
class FparserOneShot final : public OneShotEngine {
 public:
  FparserOneShot() : texts_(peerTexts()), values_(peerValues()) {
    for (const Name& n : corpusNames()) {
      if (!variables_.empty()) variables_ += ',';
      variables_ += n.name;
    }
  }
  bool evaluate(std::size_t i, double& value) override {
    if (parser_.Parse(texts_[i], variables_) >= 0) return false;
    value = parser_.Eval(values_.data());
    return parser_.EvalError() == 0;
  }

 private:
  FunctionParser parser_;
  std::vector<std::string> texts_;
  std::vector<double> values_;
  std::string variables_;
};

}  // namespace

std::unique_ptr<OneShotEngine> makeFparser() { return std::make_unique<FparserOneShot>(); }

#else

std::unique_ptr<OneShotEngine> makeFparser() { return nullptr; }

#endif

}  // namespace rfsym::bench
