#include "history/totals_by_commit.h"

#include <cstring>
#include <utility>

#include "text/ascii_case.h"

namespace vellumark {
namespace {

constexpr std::size_t kFirstCapacity = 1024;  // a power of two

}  // namespace

std::optional<TotalsByCommit::Key> TotalsByCommit::key_of(std::string_view id) {
  if (!text::is_hex_commit_id(id)) return std::nullopt;
  Key key{};
  for (std::size_t at = 0; at < key.size(); ++at)
    key[at] = static_cast<std::uint8_t>(text::ascii_hex_value(id[2 * at]) << 4 |
                                        text::ascii_hex_value(id[2 * at + 1]));
  if (key == Key{}) return std::nullopt;
  return key;
}

// Ids are uniform: their first bytes spread the slots as well as any hash would.
std::size_t TotalsByCommit::slot_of(const Key& key) const {
  std::uint64_t start = 0;
  std::memcpy(&start, key.data(), sizeof start);
  std::size_t mask = keys_.size() - 1;
  for (std::size_t at = start & mask;; at = (at + 1) & mask)
    if (keys_[at] == key || keys_[at] == Key{}) return at;
}

std::optional<CountedTotals> TotalsByCommit::find(std::string_view id) const {
  std::optional<Key> key = key_of(id);
  if (!key || keys_.empty()) return std::nullopt;
  std::size_t at = slot_of(*key);
  if (keys_[at] != *key) return std::nullopt;
  return totals_[at];
}

void TotalsByCommit::put(std::string_view id, const CountedTotals& totals) {
  std::optional<Key> key = key_of(id);
  if (!key) return;
  // At most three quarters full, so that a probe ends soon.
  if ((size_ + 1) * 4 > keys_.size() * 3) grow();
  std::size_t at = slot_of(*key);
  if (keys_[at] == Key{}) {
    keys_[at] = *key;
    ++size_;
  }
  totals_[at] = totals;
}

void TotalsByCommit::clear() {
  // Let go of the memory too: a cleared table is usually refilled slowly, if at all.
  keys_ = {};
  totals_ = {};
  size_ = 0;
}

void TotalsByCommit::grow() {
  std::vector<Key> keys = std::exchange(keys_, {});
  std::vector<CountedTotals> totals = std::exchange(totals_, {});
  keys_.assign(keys.empty() ? kFirstCapacity : keys.size() * 2, Key{});
  totals_.resize(keys_.size());
  for (std::size_t at = 0; at < keys.size(); ++at) {
    if (keys[at] == Key{}) continue;
    std::size_t slot = slot_of(keys[at]);
    keys_[slot] = keys[at];
    totals_[slot] = totals[at];
  }
}

}  // namespace vellumark
