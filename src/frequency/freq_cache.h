// One set's cache of frequency tables, and the host callbacks.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace rfsym::frequency {

// One frequency table: row r is values[r*width .. r*width+width-1], element
// 0 being the frequency and 1..width-1 the columns.  One flat vector keeps a
// large table to a handful of allocations and its rows next to each other.
struct FreqTable {
  int number = -1;
  FreqTable* next = nullptr;
  FreqTable* prev = nullptr;
  std::vector<double> values;  // rows, one after another
  std::size_t width = 0;       // elements per row; 0 with no rows
  std::size_t rows = 0;        // complete rows in values (kept, not divided out, for the lookup)

  bool hasRows() const { return rows != 0; }
  std::size_t rowCount() const { return rows; }
  double at(std::size_t row, std::size_t column) const { return values[row * width + column]; }

  // No rows: a table not read yet and one whose read failed are one state.
  // The storage is given back, so a failed large read keeps no memory.
  void clearRows() {
    std::vector<double>().swap(values);
    width = rows = 0;
  }
};

// The records of one set in the order they were created, with at most one
// per table number.  Owns them; the index finds a number without a walk.
class FreqCache {
 public:
  FreqTable* head = nullptr;
  FreqTable* tail = nullptr;

  FreqCache() = default;
  FreqCache(const FreqCache&) = delete;
  FreqCache& operator=(const FreqCache&) = delete;
  ~FreqCache() { clear(); }

  // The record of table n, or null.
  FreqTable* find(int n) const {
    auto it = byNumber_.find(n);
    return it == byNumber_.end() ? nullptr : it->second;
  }

  // Appends a fresh record for table n at the tail.  The caller has made
  // sure that n has none yet.
  FreqTable* append(int n) {
    auto owned = std::make_unique<FreqTable>();
    owned->number = n;
    byNumber_.emplace(n, owned.get());  // the last step that may throw: nothing is linked yet
    FreqTable* f = owned.release();
    f->prev = tail;
    (tail ? tail->next : head) = f;
    tail = f;
    return f;
  }

  // Releases every record with its rows.
  void clear() {
    for (FreqTable* f = head; f;) {
      FreqTable* next = f->next;
      delete f;
      f = next;
    }
    head = tail = nullptr;
    byNumber_.clear();
  }

 private:
  std::unordered_map<int, FreqTable*> byNumber_;
};

// One host callback, in the plain form or in the form with the host's user
// data; registering one form removes the other.
template <class R>
struct HostCallback {
  R (*plain)() = nullptr;
  R (*withUser)(void* user) = nullptr;
  void* user = nullptr;

  void set(R (*given)()) { *this = {given, nullptr, nullptr}; }
  void set(R (*given)(void*), void* data) { *this = {nullptr, given, given ? data : nullptr}; }
};

// The two host callbacks.
struct Callbacks {
  HostCallback<double> frequency;
  HostCallback<void> trace;  // kept, never called

  // The host's frequency, or 0 without a callback.
  double currentFrequency() const {
    if (frequency.withUser) return frequency.withUser(frequency.user);
    return frequency.plain ? frequency.plain() : 0.0;
  }
};

}  // namespace rfsym::frequency
