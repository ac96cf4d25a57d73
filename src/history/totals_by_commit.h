#pragma once

// Line totals by commit id, in one flat table. A map of a node and a string per commit leaves
// a quarter of a million small allocations among the heap's free space once a long history has
// been paged through, and every allocation the process makes after that grows slower.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "history/library/page_totals_counter.h"

namespace vellumark {

class TotalsByCommit {
 public:
  // Nothing for an id that is not 40 or 64 hex digits (such an id is never kept).
  std::optional<CountedTotals> find(std::string_view id) const;
  void put(std::string_view id, const CountedTotals& totals);
  std::size_t size() const { return size_; }
  void clear();

 private:
  // The id's first 160 bits: all of a SHA-1 id, and for a SHA-256 id more than enough to tell
  // the commits of one repository apart. All zero marks a free slot (git's null id names no
  // commit).
  using Key = std::array<std::uint8_t, 20>;
  static std::optional<Key> key_of(std::string_view id);
  std::size_t slot_of(const Key& key) const;
  void grow();

  std::vector<Key> keys_;
  std::vector<CountedTotals> totals_;
  std::size_t size_ = 0;
};

}  // namespace vellumark
