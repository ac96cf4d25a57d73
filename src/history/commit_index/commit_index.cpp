#include "history/commit_index/commit_index.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <numeric>
#include <queue>

#include "history/commit_index/sodium_ready.h"
#include "libgit2/objects.h"

namespace vellumark {
namespace {

constexpr std::string_view kMagic = "vellumark commit index 2\n";
constexpr std::size_t kChecksumBytes = 32;
// Far above any real history; a count beyond it is a damaged file, not a size to allocate.
constexpr std::uint64_t kMostCommits = 1ull << 28;

// Whether every commit can be reached from the heads going only to parents, each once all its
// children came before it: false when some commits are each other's ancestors.
bool without_cycles(std::span<const std::uint32_t> parent_start,
                    std::span<const std::uint32_t> parents) {
  const std::size_t count = parent_start.size() - 1;
  std::vector<std::uint32_t> children(count, 0);
  for (std::uint32_t parent : parents) ++children[parent];
  std::vector<std::uint32_t> ready;
  for (std::uint32_t commit = 0; commit < count; ++commit)
    if (children[commit] == 0) ready.push_back(commit);
  std::size_t seen = 0;
  while (!ready.empty()) {
    std::uint32_t commit = ready.back();
    ready.pop_back();
    ++seen;
    for (std::uint32_t p = parent_start[commit]; p < parent_start[commit + 1]; ++p)
      if (--children[parents[p]] == 0) ready.push_back(parents[p]);
  }
  return seen == count;
}

}  // namespace

std::optional<CommitIndex> CommitIndex::of_numbered(NumberedCommits&& commits) {
  const std::size_t count = commits.ids.size();
  if (count >= kMostCommits || commits.times.size() != count ||
      commits.parent_start.size() != count + 1 || commits.parent_start.front() != 0 ||
      commits.parent_start.back() != commits.parents.size() ||
      !std::is_sorted(commits.parent_start.begin(), commits.parent_start.end()) ||
      std::ranges::any_of(commits.parents, [&](std::uint32_t p) { return p >= count; }))
    return std::nullopt;
  std::vector<std::uint32_t> by_id(count);
  std::iota(by_id.begin(), by_id.end(), 0u);
  auto id_order = [&](std::uint32_t a, std::uint32_t b) {
    return commit_index_id_before(commits.ids[a], commits.ids[b]);
  };
  // One graph file lists its commits by id already; a chain of them is sorted layer by layer.
  if (!std::is_sorted(by_id.begin(), by_id.end(), id_order))
    std::sort(by_id.begin(), by_id.end(), id_order);
  for (std::size_t i = 1; i < count; ++i)
    if (!id_order(by_id[i - 1], by_id[i])) return std::nullopt;

  // Numbered anew, newest first: a date-order walk then goes through the arrays nearly in
  // order, where numbers by id would send each of its steps to a far place in memory.
  // ~time orders the newest first.
  std::vector<std::pair<GitCommitTime, std::uint32_t>> by_time(count);
  for (std::uint32_t commit = 0; commit < count; ++commit)
    by_time[commit] = {~commits.times[commit], commit};
  std::sort(by_time.begin(), by_time.end());
  std::vector<std::uint32_t> newest_first(count);
  std::vector<std::uint32_t> number(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    newest_first[k] = by_time[k].second;
    number[by_time[k].second] = k;
  }
  by_time = {};
  CommitIndex index;
  index.ids_.reserve(count);
  index.times_.reserve(count);
  index.parent_start_.reserve(count + 1);
  index.parents_.reserve(commits.parents.size());
  // Where every parent comes after its children, as it does unless a clock ran backwards, no
  // commit can be its own ancestor; otherwise that is proved the long way.
  bool parents_after = true;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t old = newest_first[k];
    index.ids_.push_back(commits.ids[old]);
    index.times_.push_back(commits.times[old]);
    for (std::uint32_t p = commits.parent_start[old]; p < commits.parent_start[old + 1]; ++p) {
      index.parents_.push_back(number[commits.parents[p]]);
      parents_after = parents_after && index.parents_.back() > k;
    }
    index.parent_start_.push_back(static_cast<std::uint32_t>(index.parents_.size()));
  }
  if (!parents_after && !without_cycles(index.parent_start_, index.parents_)) return std::nullopt;
  for (std::uint32_t& commit : by_id) commit = number[commit];
  index.by_id_ = std::move(by_id);
  return index;
}

git_oid commit_index_oid(const CommitIndexId& id) {
  git_oid oid{};
  std::memcpy(oid.id, id.data(), id.size());
  return oid;
}

CommitIndexId commit_index_id_of(const git_oid& oid) {
  CommitIndexId id{};
  std::memcpy(id.data(), oid.id, id.size());
  return id;
}

std::optional<CommitIndexId> parse_commit_index_id(std::string_view hex) {
  if (hex.size() != GIT_OID_HEXSZ) return std::nullopt;
  Result<git_oid> parsed = libgit2::parse_object_id(hex);
  if (!parsed) return std::nullopt;
  return commit_index_id_of(*parsed);
}

std::string commit_index_id_text(const CommitIndexId& id) {
  return libgit2::object_id_text(commit_index_oid(id));
}

std::optional<std::uint32_t> CommitIndex::find(const CommitIndexId& id) const {
  auto found = std::lower_bound(by_id_.begin(), by_id_.end(), id,
                                [&](std::uint32_t commit, const CommitIndexId& wanted) {
                                  return commit_index_id_before(ids_[commit], wanted);
                                });
  if (found == by_id_.end() || ids_[*found] != id) return std::nullopt;
  return *found;
}

std::vector<std::uint32_t> CommitIndex::heads() const {
  std::vector<bool> named(size(), false);
  for (std::uint32_t parent : parents_) named[parent] = true;
  std::vector<std::uint32_t> heads;
  for (std::uint32_t commit = 0; commit < size(); ++commit)
    if (!named[commit]) heads.push_back(commit);
  return heads;
}

void IndexedCommits::add(const CommitIndexId& id, GitCommitTime time,
                         std::span<const CommitIndexId> its_parents) {
  ids.push_back(id);
  times.push_back(time);
  parents.insert(parents.end(), its_parents.begin(), its_parents.end());
  parent_start.push_back(static_cast<std::uint32_t>(parents.size()));
}

bool add_walk_line(std::string_view line, IndexedCommits& commits) {
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos || space == 0) return false;
  // git prints its unsigned time: up to 2^64 - 1, which a date past 64 bits is read as.
  GitCommitTime time = 0;
  for (char c : line.substr(0, space)) {
    const auto digit = static_cast<GitCommitTime>(c - '0');
    if (c < '0' || c > '9' || time > (std::numeric_limits<GitCommitTime>::max() - digit) / 10)
      return false;
    time = time * 10 + digit;
  }
  line.remove_prefix(space + 1);
  std::vector<CommitIndexId> ids;
  while (!line.empty()) {
    space = line.find(' ');
    auto id = parse_commit_index_id(line.substr(0, space));
    if (!id) return false;
    ids.push_back(*id);
    line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
  }
  if (ids.empty()) return false;
  commits.add(ids.front(), time, std::span(ids).subspan(1));
  return true;
}

bool CommitIndex::add(const IndexedCommits& added) {
  // New commits take the next numbers, in the order given, each once; a parent is looked up
  // among them (by a list sorted by id) and then among the held ones.
  const std::uint32_t first = static_cast<std::uint32_t>(size());
  std::vector<std::uint32_t> taken;  // places in `added`
  std::vector<std::uint32_t> by_id;  // places in `taken`, ordered by id
  for (std::uint32_t i = 0; i < added.ids.size(); ++i)
    if (!find(added.ids[i])) by_id.push_back(i);
  std::stable_sort(by_id.begin(), by_id.end(), [&](std::uint32_t a, std::uint32_t b) {
    return commit_index_id_before(added.ids[a], added.ids[b]);
  });
  auto repeated = std::unique(by_id.begin(), by_id.end(), [&](std::uint32_t a, std::uint32_t b) {
    return added.ids[a] == added.ids[b];
  });
  by_id.erase(repeated, by_id.end());
  taken = by_id;
  std::sort(taken.begin(), taken.end());
  // The number each taken place gets, and where the ids of each first two bytes begin among
  // `by_id`: a parent is then found in a few steps, not twenty.
  constexpr std::uint32_t kUntaken = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> number_at(added.ids.size(), kUntaken);
  for (std::uint32_t k = 0; k < taken.size(); ++k) number_at[taken[k]] = first + k;
  auto bucket = [](const CommitIndexId& id) { return (std::uint32_t{id[0]} << 8) | id[1]; };
  std::vector<std::uint32_t> bucket_start(65'537, 0);
  for (std::uint32_t place : by_id) ++bucket_start[bucket(added.ids[place]) + 1];
  for (std::size_t b = 1; b < bucket_start.size(); ++b) bucket_start[b] += bucket_start[b - 1];
  auto number_of = [&](const CommitIndexId& id) -> std::optional<std::uint32_t> {
    const auto begin = by_id.begin() + bucket_start[bucket(id)];
    const auto end = by_id.begin() + bucket_start[bucket(id) + 1];
    auto found =
        std::lower_bound(begin, end, id, [&](std::uint32_t place, const CommitIndexId& wanted) {
          return commit_index_id_before(added.ids[place], wanted);
        });
    if (found != end && added.ids[*found] == id) return number_at[*found];
    return find(id);
  };
  std::vector<std::uint32_t> new_parents;
  std::vector<std::uint32_t> new_starts;
  new_starts.reserve(taken.size());
  for (std::uint32_t place : taken) {
    for (std::uint32_t p = added.parent_start[place]; p < added.parent_start[place + 1]; ++p) {
      std::optional<std::uint32_t> parent = number_of(added.parents[p]);
      if (!parent) return false;
      new_parents.push_back(*parent);
    }
    new_starts.push_back(static_cast<std::uint32_t>(parents_.size() + new_parents.size()));
  }
  if (taken.empty()) return true;
  for (std::uint32_t place : taken) {
    ids_.push_back(added.ids[place]);
    times_.push_back(added.times[place]);
  }
  parents_.insert(parents_.end(), new_parents.begin(), new_parents.end());
  parent_start_.insert(parent_start_.end(), new_starts.begin(), new_starts.end());
  // The new commits in id order are `by_id` renumbered; merged into the held order.
  std::size_t middle = by_id_.size();
  for (std::uint32_t place : by_id) by_id_.push_back(number_at[place]);
  std::inplace_merge(
      by_id_.begin(), by_id_.begin() + static_cast<std::ptrdiff_t>(middle), by_id_.end(),
      [&](std::uint32_t a, std::uint32_t b) { return commit_index_id_before(ids_[a], ids_[b]); });
  return true;
}

void CommitIndex::walk_date_order(std::span<const std::uint32_t> roots,
                                  const std::function<bool(std::uint32_t commit)>& visit) const {
  // As git counts them: 0 outside the walk, else 1 + the children within it not yet shown.
  std::vector<std::uint32_t> indegree(size(), 0);
  std::vector<std::uint32_t> stack;
  std::vector<std::uint32_t> starts;
  for (std::uint32_t root : roots) {
    if (indegree[root] != 0) continue;
    indegree[root] = 1;
    starts.push_back(root);
    stack.push_back(root);
    while (!stack.empty()) {
      std::uint32_t commit = stack.back();
      stack.pop_back();
      for (std::uint32_t parent : parents(commit)) {
        if (indegree[parent] != 0) continue;
        indegree[parent] = 1;
        stack.push_back(parent);
      }
    }
  }
  for (std::uint32_t commit = 0; commit < size(); ++commit) {
    if (indegree[commit] == 0) continue;
    for (std::uint32_t parent : parents(commit)) ++indegree[parent];
  }
  // git sorts its starting commits newest first, keeping the given order among equal times.
  std::stable_sort(starts.begin(), starts.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return times_[a] > times_[b]; });

  struct Ready {
    GitCommitTime time;
    std::uint64_t order;
    std::uint32_t commit;
  };
  auto later_first = [](const Ready& a, const Ready& b) {
    return a.time != b.time ? a.time < b.time : a.order > b.order;
  };
  std::priority_queue<Ready, std::vector<Ready>, decltype(later_first)> ready(later_first);
  std::uint64_t order = 0;
  for (std::uint32_t start : starts)
    if (indegree[start] == 1) ready.push({times_[start], order++, start});
  while (!ready.empty()) {
    std::uint32_t commit = ready.top().commit;
    ready.pop();
    for (std::uint32_t parent : parents(commit)) {
      if (indegree[parent] == 0) continue;
      if (--indegree[parent] == 1) ready.push({times_[parent], order++, parent});
    }
    indegree[commit] = 0;
    if (!visit(commit)) return;
  }
}

void CommitIndex::serialize_to(const std::function<void(std::string_view piece)>& put) const {
  ready_sodium();
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kChecksumBytes);
  auto give = [&](const void* bytes, std::size_t size) {
    crypto_generichash_update(&state, static_cast<const unsigned char*>(bytes), size);
    put(std::string_view(static_cast<const char*>(bytes), size));
  };
  auto give_array = [&](const auto& values) {
    give(values.data(), values.size() * sizeof(values[0]));
  };
  const std::uint64_t counts[] = {size(), parents_.size()};
  give(kMagic.data(), kMagic.size());
  give(counts, sizeof counts);
  give(graph_stamp_.data(), graph_stamp_.size());
  give_array(ids_);
  give_array(times_);
  give_array(parent_start_);
  give_array(parents_);
  give_array(by_id_);
  std::array<std::uint8_t, kChecksumBytes> sum{};
  crypto_generichash_final(&state, sum.data(), sum.size());
  put(std::string_view(reinterpret_cast<const char*>(sum.data()), sum.size()));
}

std::string CommitIndex::serialize() const {
  std::string out;
  serialize_to([&](std::string_view piece) { out.append(piece); });
  return out;
}

std::optional<CommitIndex> CommitIndex::read(std::istream& in) {
  // Read straight into the arrays, summing as it goes: a long history's index is tens of
  // megabytes, and a second copy of it would double the walk's memory.
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0 || !in) return std::nullopt;
  ready_sodium();
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kChecksumBytes);
  auto take = [&](void* into, std::size_t bytes) {
    if (!in.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes))) return false;
    crypto_generichash_update(&state, static_cast<const unsigned char*>(into), bytes);
    return true;
  };
  std::string magic(kMagic.size(), '\0');
  if (!take(magic.data(), magic.size()) || magic != kMagic) return std::nullopt;
  std::uint64_t commits = 0;
  std::uint64_t parents = 0;
  if (!take(&commits, sizeof commits) || !take(&parents, sizeof parents) ||
      commits >= kMostCommits || parents >= kMostCommits * 64)
    return std::nullopt;
  CommitIndex index;
  if (!take(index.graph_stamp_.data(), index.graph_stamp_.size())) return std::nullopt;
  const std::uint64_t expected =
      kMagic.size() + 2 * sizeof(std::uint64_t) + sizeof(GraphStamp) +
      commits * (sizeof(CommitIndexId) + sizeof(GitCommitTime) + 2 * sizeof(std::uint32_t)) +
      (1 + parents) * sizeof(std::uint32_t) + kChecksumBytes;
  if (expected != static_cast<std::uint64_t>(length)) return std::nullopt;
  auto take_array = [&](auto& values, std::uint64_t count) {
    values.resize(count);
    return take(values.data(), count * sizeof(values[0]));
  };
  if (!take_array(index.ids_, commits) || !take_array(index.times_, commits) ||
      !take_array(index.parent_start_, commits + 1) || !take_array(index.parents_, parents) ||
      !take_array(index.by_id_, commits))
    return std::nullopt;
  std::array<std::uint8_t, kChecksumBytes> sum{};
  std::array<std::uint8_t, kChecksumBytes> stored{};
  crypto_generichash_final(&state, sum.data(), sum.size());
  if (!in.read(reinterpret_cast<char*>(stored.data()), stored.size()) || sum != stored)
    return std::nullopt;
  // Whatever the checksum let through must still never index out of range.
  if (index.parent_start_.front() != 0 || index.parent_start_.back() != parents ||
      !std::is_sorted(index.parent_start_.begin(), index.parent_start_.end()))
    return std::nullopt;
  if (std::ranges::any_of(index.parents_, [&](std::uint32_t p) { return p >= commits; }) ||
      std::ranges::any_of(index.by_id_, [&](std::uint32_t c) { return c >= commits; }))
    return std::nullopt;
  for (std::size_t i = 1; i < index.by_id_.size(); ++i)
    if (!commit_index_id_before(index.ids_[index.by_id_[i - 1]], index.ids_[index.by_id_[i]]))
      return std::nullopt;
  return index;
}

}  // namespace vellumark
