// The peer engines, each one-shot as a host would use it: the text is handed
// over and parsed again at every evaluation, the names being variables
// defined once.  One-shot, they read the fresh spellings rfsym reads.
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
  MuparserOneShot() : texts_(peerFreshTexts()), values_(peerValues()) {
    const std::vector<Name>& names = corpusNames();
    for (std::size_t i = 0; i < names.size(); ++i) parser_.DefineVar(names[i].name, &values_[i]);
  }
  bool evaluate(std::size_t i, double& value) override {
    try {
      parser_.SetExpr(texts_[turn_.at(i, corpus().size())]);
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
  SpellingTurn turn_;
};

// muparser as a host evaluating the same texts again: one parser per text,
// SetExpr once, then Eval alone.
class MuparserCompiled final : public OneShotEngine {
 public:
  MuparserCompiled() : values_(peerValues()), parsers_(corpus().size()) {
    const std::vector<Name>& names = corpusNames();
    std::vector<std::string> texts = peerTexts();
    for (std::size_t t = 0; t < parsers_.size(); ++t) {
      for (std::size_t i = 0; i < names.size(); ++i) parsers_[t].DefineVar(names[i].name, &values_[i]);
      parsers_[t].SetExpr(texts[t]);
    }
  }
  bool evaluate(std::size_t i, double& value) override {
    try {
      value = parsers_[i].Eval();
      return true;
    } catch (const mu::Parser::exception_type&) {
      return false;
    }
  }

 private:
  std::vector<double> values_;
  std::vector<mu::Parser> parsers_;
};

}  // namespace

std::unique_ptr<OneShotEngine> makeMuparser() { return std::make_unique<MuparserOneShot>(); }
std::unique_ptr<OneShotEngine> makeMuparserCompiled() { return std::make_unique<MuparserCompiled>(); }

#else

std::unique_ptr<OneShotEngine> makeMuparser() { return nullptr; }
std::unique_ptr<OneShotEngine> makeMuparserCompiled() { return nullptr; }

#endif

#ifdef RFSYM_BENCH_FPARSER

namespace {

// fparser: Parse with the list of names, then Eval with their values.
class FparserOneShot final : public OneShotEngine {
 public:
  FparserOneShot() : texts_(peerFreshTexts()), values_(peerValues()) {
    for (const Name& n : corpusNames()) {
      if (!variables_.empty()) variables_ += ',';
      variables_ += n.name;
    }
  }
  bool evaluate(std::size_t i, double& value) override {
    if (parser_.Parse(texts_[turn_.at(i, corpus().size())], variables_) >= 0) return false;
    value = parser_.Eval(values_.data());
    return parser_.EvalError() == 0;
  }

 private:
  FunctionParser parser_;
  std::vector<std::string> texts_;
  std::vector<double> values_;
  std::string variables_;
  SpellingTurn turn_;
};

// fparser as a host evaluating the same texts again: one parser per text,
// Parse once, then the compiled Eval alone.
class FparserCompiled final : public OneShotEngine {
 public:
  FparserCompiled() : values_(peerValues()), parsers_(corpus().size()) {
    std::string variables;
    for (const Name& n : corpusNames()) {
      if (!variables.empty()) variables += ',';
      variables += n.name;
    }
    std::vector<std::string> texts = peerTexts();
    for (std::size_t t = 0; t < parsers_.size(); ++t) ok_.push_back(parsers_[t].Parse(texts[t], variables) < 0);
  }
  bool evaluate(std::size_t i, double& value) override {
    if (!ok_[i]) return false;
    value = parsers_[i].Eval(values_.data());
    return parsers_[i].EvalError() == 0;
  }

 private:
  std::vector<double> values_;
  std::vector<FunctionParser> parsers_;
  std::vector<bool> ok_;
};

}  // namespace

std::unique_ptr<OneShotEngine> makeFparser() { return std::make_unique<FparserOneShot>(); }
std::unique_ptr<OneShotEngine> makeFparserCompiled() { return std::make_unique<FparserCompiled>(); }

#else

std::unique_ptr<OneShotEngine> makeFparser() { return nullptr; }
std::unique_ptr<OneShotEngine> makeFparserCompiled() { return nullptr; }

#endif

}  // namespace rfsym::bench
