#include "history/commit_index/whole_history_read.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history/commit_index/packed_commits.h"
#include "history/commit_index/packed_object_reader.h"
#include "history/history_log_stream.h"
#include "history/history_record_read.h"
#include "history/listed_ids.h"
#include "lib/in_parallel.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kMostReaders = 8;
// A repository with more loose objects than this is read from its packs alone: what it holds
// loose is then read as the walk meets it.
constexpr std::size_t kMostLooseObjects = 20'000;
// Commits the packs hold as deltas are read a round for each step down the history the walk
// takes among them; past this many rounds git's own walk is quicker.
constexpr int kMostRounds = 32;

std::atomic<std::size_t> commits_per_reader{kCommitsPerReader};

// The commit time and parents of a commit object laid out as git writes one: a tree, parents
// each once, an author, then a committer whose line ends in "> SECONDS +HHMM" and holds no other
// ">". git's walk reads the same from it (git reads the date after the first ">" of the line,
// newer releases after the last: with one they agree). False for anything else, which git is
// asked about instead: a date with a sign, or too long for its value to be plain.
bool walk_fields(std::string_view object, GitCommitTime& time,
                 std::vector<CommitIndexId>& parents) {
  constexpr std::size_t kHex = 40;
  constexpr std::size_t kLongestPlainDate = 18;
  parents.clear();
  auto take_line = [&](std::string_view key) -> std::optional<std::string_view> {
    if (!object.starts_with(key)) return std::nullopt;
    const std::size_t end = object.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = object.substr(key.size(), end - key.size());
    object.remove_prefix(end + 1);
    return value;
  };
  std::optional<std::string_view> tree = take_line("tree ");
  if (!tree || tree->size() != kHex || !is_full_object_id(*tree)) return false;
  while (object.starts_with("parent ")) {
    std::optional<std::string_view> parent = take_line("parent ");
    if (!parent || parent->size() != kHex || !is_full_object_id(*parent)) return false;
    std::optional<CommitIndexId> id = parse_commit_index_id(*parent);
    if (!id || std::ranges::find(parents, *id) != parents.end()) return false;
    parents.push_back(*id);
  }
  if (!take_line("author ")) return false;
  std::optional<std::string_view> committer = take_line("committer ");
  if (!committer) return false;
  const std::size_t close = committer->find('>');
  if (close == std::string_view::npos || committer->find('>', close + 1) != std::string_view::npos)
    return false;
  std::string_view when = committer->substr(close + 1);
  if (!when.starts_with(' ')) return false;
  when.remove_prefix(1);
  const std::size_t space = when.find(' ');
  if (space == 0 || space == std::string_view::npos || space > kLongestPlainDate) return false;
  std::string_view zone = when.substr(space + 1);
  if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-') ||
      !std::ranges::all_of(zone.substr(1), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  time = 0;
  for (char c : when.substr(0, space)) {
    if (c < '0' || c > '9') return false;
    time = time * 10 + static_cast<GitCommitTime>(c - '0');
  }
  return true;
}

// Places of ids in a list, by open addressing: ids are hashes, so their first bytes spread.
class IdPlaces {
 public:
  explicit IdPlaces(std::size_t expected) {
    std::size_t size = 1024;
    while (size < expected * 2) size *= 2;
    slots_.assign(size, kFree);
  }
  // The place of `id` among `ids`, or none.
  std::optional<std::uint32_t> find(const std::vector<CommitIndexId>& ids,
                                    const CommitIndexId& id) const {
    for (std::size_t slot = start(id);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot] == kFree) return std::nullopt;
      if (ids[slots_[slot]] == id) return slots_[slot];
    }
  }
  // Adds ids[place], unless its id has a place already.
  void add(const std::vector<CommitIndexId>& ids, std::uint32_t place) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow(ids);
    for (std::size_t slot = start(ids[place]);; slot = (slot + 1) & (slots_.size() - 1)) {
      if (slots_[slot] == kFree) {
        slots_[slot] = place;
        ++count_;
        return;
      }
      if (ids[slots_[slot]] == ids[place]) return;
    }
  }

 private:
  static constexpr std::uint32_t kFree = std::numeric_limits<std::uint32_t>::max();
  std::size_t start(const CommitIndexId& id) const {
    std::uint64_t head = 0;
    std::memcpy(&head, id.data(), sizeof head);
    return static_cast<std::size_t>(head) & (slots_.size() - 1);
  }
  void grow(const std::vector<CommitIndexId>& ids) {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, kFree);
    count_ = 0;
    for (std::uint32_t place : old)
      if (place != kFree) add(ids, place);
  }
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

// What one reader read of the places `first` to `last`: each one's parents in order, as many
// as `parent_counts` gives it, and the places git must be asked about. A reader of the packs
// reads them from `packs`, any other asks "cat-file".
struct ReadShare {
  std::size_t first = 0;
  std::size_t last = 0;
  bool from_packs = false;
  std::vector<CommitIndexId> parents;
  std::vector<std::uint32_t> odd;

  static ReadShare of(std::size_t first, std::size_t last, bool from_packs) {
    ReadShare share;
    share.first = first;
    share.last = last;
    share.from_packs = from_packs;
    return share;
  }
};

// The commits being read: ids, and by place their times and numbers of parents.
struct CommitsRead {
  std::vector<CommitIndexId> ids;
  std::vector<GitCommitTime> times;
  std::vector<std::uint32_t> parent_counts;
};

// Takes the commit at `place` from its object's bytes, or leaves it to git.
void take_object(CommitsRead& read, ReadShare& share, std::size_t place, std::string_view object,
                 std::vector<CommitIndexId>& parents) {
  GitCommitTime time = 0;
  if (!walk_fields(object, time, parents)) {
    share.odd.push_back(static_cast<std::uint32_t>(place));
    read.parent_counts[place] = 0;
    return;
  }
  read.times[place] = time;
  read.parent_counts[place] = static_cast<std::uint32_t>(parents.size());
  share.parents.insert(share.parents.end(), parents.begin(), parents.end());
}

// Reads the commits of the share with one "cat-file" run.
bool read_share_with_git(const fs::path& repository, CommitsRead& read, ReadShare& share) {
  ListedIds listed;
  for (std::size_t place = share.first; place < share.last; ++place)
    if (!listed.add(commit_index_id_text(read.ids[place]))) return false;
  const std::vector<std::string_view> ids = listed.ids();
  std::vector<CommitIndexId> parents;
  BatchObjectSplitter objects(ids, "commit", [&](std::size_t i, std::string_view object) {
    take_object(read, share, share.first + i, object, parents);
  });
  auto output = stream_git_stdout(buffered_batch_run(repository, listed.text()),
                                  [&](std::string_view bytes) -> Result<void> {
                                    if (objects.take(bytes)) return {};
                                    return std::unexpected(AppError::git_failed("not a commit"));
                                  });
  return output && ensure_git_success(*output) && objects.finished();
}

// Reads the commits of the share from their packs; one that does not read is left to git. The
// share keeps the packs' order, so each pack is opened once, and let go before the next.
bool read_share_from_packs(const PackedCommits& packs, CommitsRead& read, ReadShare& share) {
  std::optional<PackedObjectReader> reader;
  std::uint32_t reader_pack = 0;
  std::string object;
  std::vector<CommitIndexId> parents;
  for (std::size_t place = share.first; place < share.last; ++place) {
    const std::uint32_t pack = packs.pack_of[place];
    if (!reader || reader_pack != pack) {
      reader.reset();
      std::optional<PackedObjectReader> opened = PackedObjectReader::open(packs.packs[pack]);
      if (!opened) return false;
      reader.emplace(std::move(*opened));
      reader_pack = pack;
    }
    if (reader->read_commit(packs.offsets[place], object)) {
      take_object(read, share, place, object, parents);
    } else {
      share.odd.push_back(static_cast<std::uint32_t>(place));
      read.parent_counts[place] = 0;
    }
  }
  return true;
}

// The times and parents git's walk gives the odd commits of the shares, by place.
std::optional<std::map<std::uint32_t, std::vector<CommitIndexId>>> ask_git_for_odd(
    const fs::path& repository, CommitsRead& read, std::span<const ReadShare> shares) {
  std::map<std::uint32_t, std::vector<CommitIndexId>> odd_parents;
  std::vector<std::string> asked;
  std::map<CommitIndexId, std::uint32_t> place_of;
  for (const ReadShare& share : shares)
    for (std::uint32_t place : share.odd) {
      asked.push_back(commit_index_id_text(read.ids[place]));
      place_of.emplace(read.ids[place], place);
    }
  if (asked.empty()) return odd_parents;
  std::optional<std::string> listed = listed_walk_revisions(asked, {});
  if (!listed) return std::nullopt;
  IndexedCommits printed;
  bool readable = true;
  LineSplitter lines([&](std::string_view line) -> Result<void> {
    if (!line.empty() && !add_walk_line(line, printed)) readable = false;
    return {};
  });
  auto output = stream_git_stdout(
      rev_list_of_listed_run(repository, {"--no-walk", "--timestamp", "--parents"}, *listed),
      [&](std::string_view bytes) { return lines.take(bytes); });
  if (!output || !ensure_git_success(*output) || !lines.finish() || !readable) return std::nullopt;
  for (std::size_t at = 0; at < printed.ids.size(); ++at) {
    auto found = place_of.find(printed.ids[at]);
    if (found == place_of.end()) return std::nullopt;
    read.times[found->second] = printed.times[at];
    odd_parents[found->second].assign(printed.parents.begin() + printed.parent_start[at],
                                      printed.parents.begin() + printed.parent_start[at + 1]);
  }
  if (odd_parents.size() != place_of.size()) return std::nullopt;
  return odd_parents;
}

// Reads the commits of the shares side by side, and appends their parents to `commits`
// (whose ids and times are `read`'s). The shares follow one another in place order.
bool read_shares(const fs::path& repository, const PackedCommits& packs, CommitsRead& read,
                 std::vector<ReadShare>& shares, IndexedCommits& commits) {
  read.times.resize(read.ids.size(), 0);
  read.parent_counts.resize(read.ids.size(), 0);
  // Room for the parents before the readers start: grown by each reader's thread, a share's list
  // would be left in that thread's own heap, resident long after.
  for (ReadShare& share : shares) share.parents.reserve((share.last - share.first) * 5 / 4);
  const auto readers = static_cast<unsigned>(shares.size());
  std::expected<void, bool> all_read =
      in_parallel(readers, readers, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t r = from; r < to; ++r)
          if (!(shares[r].from_packs ? read_share_from_packs(packs, read, shares[r])
                                     : read_share_with_git(repository, read, shares[r])))
            return std::expected<void, bool>(std::unexpected(false));
        return std::expected<void, bool>();
      });
  if (!all_read) return false;
  std::optional<std::map<std::uint32_t, std::vector<CommitIndexId>>> odd =
      ask_git_for_odd(repository, read, shares);
  if (!odd) return false;
  for (const ReadShare& share : shares) {
    std::size_t next = 0;
    for (std::size_t place = share.first; place < share.last; ++place) {
      if (auto found = odd->find(static_cast<std::uint32_t>(place)); found != odd->end()) {
        commits.parents.insert(commits.parents.end(), found->second.begin(), found->second.end());
      } else {
        const auto from = share.parents.begin() + static_cast<std::ptrdiff_t>(next);
        commits.parents.insert(commits.parents.end(), from,
                               from + static_cast<std::ptrdiff_t>(read.parent_counts[place]));
        next += read.parent_counts[place];
      }
      commits.parent_start.push_back(static_cast<std::uint32_t>(commits.parents.size()));
    }
  }
  return true;
}

// The ids of the loose objects, unless there are more than `kMostLooseObjects` of them.
std::vector<CommitIndexId> loose_object_ids(const fs::path& objects) {
  static constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::vector<CommitIndexId> ids;
  std::error_code error;
  for (char high : kHexDigits)
    for (char low : kHexDigits) {
      const std::string folder{high, low};
      for (fs::directory_iterator it(objects / folder, error), end; !error && it != end;
           it.increment(error)) {
        const std::string id = folder + it->path().filename().string();
        if (id.size() != 40 || !is_full_object_id(id)) continue;
        if (std::optional<CommitIndexId> parsed = parse_commit_index_id(id)) ids.push_back(*parsed);
        if (ids.size() > kMostLooseObjects) return {};
      }
      error.clear();
    }
  return ids;
}

// Which of the loose objects are commits, as git tells their types.
std::optional<std::vector<CommitIndexId>> loose_commit_ids(const fs::path& repository,
                                                           const fs::path& objects) {
  std::vector<CommitIndexId> loose = loose_object_ids(objects);
  if (loose.empty()) return loose;
  ListedIds listed;
  for (const CommitIndexId& id : loose) listed.add(commit_index_id_text(id));
  Result<GitOutput> output = run_git(batch_type_run(repository, listed.text()));
  if (!output || !output->succeeded()) return std::nullopt;
  std::vector<CommitIndexId> commits;
  std::string_view lines = output->stdout_bytes;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    // A loose object that went between the listing and the run is "<id> missing": not a commit.
    if (line.size() == 47 && line.ends_with(" commit"))
      if (std::optional<CommitIndexId> id = parse_commit_index_id(line.substr(0, 40)))
        commits.push_back(*id);
  }
  return commits;
}

}  // namespace

void set_commits_per_reader(std::size_t commits) { commits_per_reader = commits; }

std::optional<IndexedCommits> read_whole_history(const fs::path& repository,
                                                 const fs::path& objects,
                                                 std::span<const CommitIndexId> roots) {
  std::error_code error;
  // Commits in another store would all be read a round at a time.
  if (fs::exists(objects / "info" / "alternates", error) || error) return std::nullopt;
  std::optional<std::vector<CommitIndexId>> loose = loose_commit_ids(repository, objects);
  if (!loose) return std::nullopt;
  PackedCommits packs = packed_commits(objects);
  CommitsRead read;
  read.ids = std::move(packs.ids);
  const std::size_t packed = read.ids.size();
  read.ids.insert(read.ids.end(), loose->begin(), loose->end());
  IdPlaces places(read.ids.size());
  // A commit two packs hold, or a pack and a loose object, has its first place only: the walk
  // never reaches the second copy, which is left out with the unreached.
  for (std::size_t place = 0; place < read.ids.size(); ++place)
    places.add(read.ids, static_cast<std::uint32_t>(place));
  // The packed commits in shares of their order, side by side, and the loose ones beside them.
  std::vector<ReadShare> shares;
  const std::size_t per_reader = std::max<std::size_t>(commits_per_reader.load(), 1);
  const std::size_t pack_readers = std::clamp<std::size_t>(
      packed / per_reader, 1,
      std::min(kMostReaders, std::max(1u, std::thread::hardware_concurrency())));
  for (std::size_t r = 0; r < pack_readers && packed > 0; ++r)
    shares.push_back(
        ReadShare::of(packed * r / pack_readers, packed * (r + 1) / pack_readers, true));
  if (!loose->empty()) shares.push_back(ReadShare::of(packed, read.ids.size(), false));
  IndexedCommits commits;
  if (!read_shares(repository, packs, read, shares, commits)) return std::nullopt;

  // Reachability from the roots, in process; what the walk meets unread is read in rounds.
  std::vector<std::uint8_t> reached(read.ids.size(), 0);
  std::vector<std::uint32_t> pending;
  std::vector<CommitIndexId> unread;
  auto meet = [&](const CommitIndexId& id) {
    if (std::optional<std::uint32_t> place = places.find(read.ids, id)) {
      if (!reached[*place]) {
        reached[*place] = 1;
        pending.push_back(*place);
      }
    } else {
      unread.push_back(id);
    }
  };
  for (const CommitIndexId& root : roots) meet(root);
  for (int round = 0;; ++round) {
    while (!pending.empty()) {
      const std::uint32_t place = pending.back();
      pending.pop_back();
      for (std::uint32_t p = commits.parent_start[place]; p < commits.parent_start[place + 1]; ++p)
        meet(commits.parents[p]);
    }
    if (unread.empty()) break;
    if (round == kMostRounds) return std::nullopt;
    std::ranges::sort(unread);
    unread.erase(std::unique(unread.begin(), unread.end()), unread.end());
    const std::size_t first = read.ids.size();
    for (const CommitIndexId& id : unread) {
      read.ids.push_back(id);
      places.add(read.ids, static_cast<std::uint32_t>(read.ids.size() - 1));
    }
    unread.clear();
    std::vector<ReadShare> round_share{ReadShare::of(first, read.ids.size(), false)};
    if (!read_shares(repository, packs, read, round_share, commits)) return std::nullopt;
    reached.resize(read.ids.size(), 1);
    for (std::size_t place = first; place < read.ids.size(); ++place)
      pending.push_back(static_cast<std::uint32_t>(place));
  }

  commits.ids = std::move(read.ids);
  commits.times = std::move(read.times);
  if (std::ranges::all_of(reached, [](std::uint8_t r) { return r != 0; })) return commits;
  IndexedCommits reachable;
  for (std::size_t place = 0; place < commits.ids.size(); ++place)
    if (reached[place])
      reachable.add(commits.ids[place], commits.times[place],
                    std::span(commits.parents)
                        .subspan(commits.parent_start[place],
                                 commits.parent_start[place + 1] - commits.parent_start[place]));
  return reachable;
}

}  // namespace vellumark
