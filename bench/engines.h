// The engines that evaluate the one-shot corpus: rfsym through its C
// interface, the peers a host developer would otherwise pick, and the floor
// that no parse-every-time engine can go below.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "spelling.h"

namespace rfsym::bench {

class OneShotEngine {
 public:
  virtual ~OneShotEngine() = default;
  // Parses and evaluates corpus entry i from its text; false when the engine
  // reports a failure.
  virtual bool evaluate(std::size_t i, double& value) = 0;
  // Whether the value means the expression's value (the floor's does not).
  virtual bool computes() const { return true; }
};

// The engines built into this program, in the order of the summary: floor,
// rfsym, then the peers that were found.
std::vector<std::string> engineNames();

// A fresh engine with the corpus prepared in its spelling; null for a name
// that engineNames() does not list.  rfsym (and the floor with it) reads the
// corpus in a new spelling at each pass, so that no text is one it keeps.
std::unique_ptr<OneShotEngine> makeEngine(const std::string& name);
// rfsym on the corpus as it stands, again and again: the texts it keeps.
std::unique_ptr<OneShotEngine> makeRfsymKept();

// Peer engines, defined where the peer library was found.
std::unique_ptr<OneShotEngine> makeMuparser();
std::unique_ptr<OneShotEngine> makeFparser();
// The same peers compiled: each text parsed once, then only evaluated.
std::unique_ptr<OneShotEngine> makeMuparserCompiled();
std::unique_ptr<OneShotEngine> makeFparserCompiled();

// Texts of the corpus in the peers' spelling.
std::vector<std::string> peerTexts();
// The fresh spellings of the corpus (spelling.h) in the peers' spelling, in
// the order SpellingTurn numbers them.
std::vector<std::string> peerFreshTexts();

// Which fresh spelling a one-shot pass reads: the next one at each pass (at
// entry 0), so that every engine reads the same bytes and rfsym keeps none.
class SpellingTurn {
 public:
  // The number of entry i's text in the pass: spelling k's texts come k-th.
  std::size_t at(std::size_t i, std::size_t entries) {
    if (i == 0) k_ = (k_ + 1) % kFreshSpellings;
    return k_ * entries + i;
  }

 private:
  std::size_t k_ = 0;
};

// The values of the corpus names, read from their texts as rfsym reads them:
// the peers bind them as variables.
std::vector<double> peerValues();

}  // namespace rfsym::bench
