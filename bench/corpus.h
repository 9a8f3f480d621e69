// The one-shot corpus: RF model expressions over a fixed set of names, each
// with a reference value.
#pragma once

#include <cstddef>
#include <vector>

namespace rfsym::bench {

// A name of the corpus and the text of its value.
struct Name {
  const char* name;
  const char* value;
};

// An expression in rfsym's spelling and its reference value.
struct Entry {
  const char* text;
  double reference;
};

const std::vector<Name>& corpusNames();
const std::vector<Entry>& corpus();

// The shape of the corpus: average bytes, numbers and names per expression.
struct CorpusShape {
  std::size_t expressions = 0;
  double bytes = 0;
  double numbers = 0;
  double names = 0;
};
CorpusShape corpusShape();

}  // namespace rfsym::bench
