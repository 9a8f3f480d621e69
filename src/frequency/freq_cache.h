// One set's cache of frequency tables.
#pragma once

#include <cstddef>
#include <vector>

namespace rfsym::frequency {

// One frequency table: row r is values[r*width .. r*width+width-1], element
// 0 being the frequency.
struct FreqFileS {
  int number = -1;
  FreqFileS* next = nullptr;
  FreqFileS* prev = nullptr;
  std::vector<double> values;  // rows, one after another
  std::size_t width = 0;       // elements per row; 0 with no rows
  std::size_t rowCount() const { return width ? values.size() / width : 0; }
};

// The records of one set, in the order they were created.  Owns them.
class FreqCache {
 public:
  FreqFileS* head = nullptr;
  FreqFileS* tail = nullptr;

  FreqCache() = default;
  FreqCache(const FreqCache&) = delete;
  FreqCache& operator=(const FreqCache&) = delete;
  ~FreqCache() { clear(); }

  void clear() {
    for (FreqFileS* f = head; f;) {
      FreqFileS* next = f->next;
      delete f;
      f = next;
    }
    head = tail = nullptr;
  }
};

// The two host callbacks.
struct Callbacks {
  double (*frequency)() = nullptr;
  void (*trace)() = nullptr;
};

}  // namespace rfsym::frequency
