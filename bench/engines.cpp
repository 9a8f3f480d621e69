// The floor and rfsym as one-shot engines.
#include "engines.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "corpus.h"
#include "rfsym.h"
#include "spelling.h"

namespace rfsym::bench {

namespace {

// Entry i of the pass in the fresh spelling SpellingTurn picks.
class Spellings {
 public:
  const std::string& text(std::size_t i) {
    std::size_t at = turn_.at(i, corpus().size());
    return freshSpelling(at / corpus().size(), i);
  }

 private:
  SpellingTurn turn_;
};

// One pass over the bytes that converts every number token and skips the
// rest: the work every parse-every-time engine does at least.
class FloorScan final : public OneShotEngine {
 public:
  bool evaluate(std::size_t i, double& value) override {
    std::string_view text(spellings_.text(i));
    const char* p = text.data();
    const char* end = p + text.size();
    double sum = 0.0;
    while (p < end) {
      if ((*p >= '0' && *p <= '9') || *p == '.') {
        double number = 0.0;
        std::from_chars_result r = std::from_chars(p, end, number);
        sum += number;
        p = r.ptr == p ? p + 1 : r.ptr;
      } else {
        ++p;
      }
    }
    value = sum;
    return true;
  }
  bool computes() const override { return false; }

 private:
  Spellings spellings_;
};

// calculateExpression against a set that defines the corpus names: each text
// new to the engine, or the corpus itself again and again.
class RfsymOneShot final : public OneShotEngine {
 public:
  explicit RfsymOneShot(bool fresh) : fresh_(fresh) {
    newSymbols(&set_);
    for (const Name& n : corpusNames()) addSymbol(set_, n.name, n.value);
  }
  ~RfsymOneShot() override { closeSymbols(set_); }
  bool evaluate(std::size_t i, double& value) override {
    const char* text = fresh_ ? spellings_.text(i).c_str() : corpus()[i].text;
    return calculateExpression(set_, text, &value) == RFSYM_OK;
  }

 private:
  bool fresh_;
  Spellings spellings_;
  int set_ = -1;
};

}  // namespace

std::unique_ptr<OneShotEngine> makeRfsymKept() { return std::make_unique<RfsymOneShot>(false); }

std::vector<std::string> peerTexts() {
  std::vector<std::string> texts;
  texts.reserve(corpus().size());
  for (const Entry& entry : corpus()) texts.push_back(peerSpelling(entry.text));
  return texts;
}

std::vector<std::string> peerFreshTexts() {
  std::vector<std::string> texts;
  texts.reserve(kFreshSpellings * corpus().size());
  for (std::size_t k = 0; k < kFreshSpellings; ++k)
    for (std::size_t i = 0; i < corpus().size(); ++i) texts.push_back(peerSpelling(freshSpelling(k, i)));
  return texts;
}

std::vector<double> peerValues() {
  std::vector<double> values;
  for (const Name& n : corpusNames()) {
    double v = 0.0;
    std::from_chars(n.value, n.value + std::strlen(n.value), v);
    values.push_back(v);
  }
  return values;
}

std::vector<std::string> engineNames() {
  std::vector<std::string> names = {"floor", "rfsym"};
#ifdef RFSYM_BENCH_FPARSER
  names.emplace_back("fparser");
#endif
#ifdef RFSYM_BENCH_MUPARSER
  names.emplace_back("muparser");
#endif
  return names;
}

std::unique_ptr<OneShotEngine> makeEngine(const std::string& name) {
  if (name == "floor") return std::make_unique<FloorScan>();
  if (name == "rfsym") return std::make_unique<RfsymOneShot>(true);
  if (name == "fparser") return makeFparser();
  if (name == "muparser") return makeMuparser();
  return nullptr;
}

}  // namespace rfsym::bench
