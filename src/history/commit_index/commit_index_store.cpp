#include "history/commit_index/commit_index_store.h"

#include <malloc.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_log.h"
#include "history/commit_index/commit_graph_index.h"
#include "history/commit_index/commit_graph_walk.h"
#include "history/commit_index/commit_index.h"
#include "history/commit_index/sodium_ready.h"
#include "history/commit_index/whole_history_read.h"
#include "history/history_log_stream.h"
#include "history/repository_cache_name.h"
#include "references/library/commit_graph_file.h"
#include "repository/repository_stamp.h"
#include "state_files/replaced_file.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

std::mutex folder_mutex;
std::optional<fs::path> index_folder;

// One update of a file at a time in this process: two walks of one repository would read and
// write it twice over. Walks of other repositories do not wait. Kept by file, for the whole
// process: a lock must hold across every call that reaches the file, however it names it.
std::mutex update_locks_mutex;
std::map<fs::path, std::shared_ptr<std::mutex>> update_locks;

std::shared_ptr<std::mutex> update_lock(const fs::path& file) {
  std::lock_guard lock(update_locks_mutex);
  std::shared_ptr<std::mutex>& slot = update_locks[file];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

std::optional<fs::path> current_folder() {
  std::lock_guard lock(folder_mutex);
  return index_folder;
}

bool has_entries(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  return !error && entries != fs::directory_iterator();
}

// A shallow clone, grafts or replacement refs give commits other parents than they hold.
bool parents_rewritten(const fs::path& common) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(common / "shallow", error)) ||
      fs::exists(fs::symlink_status(common / "info" / "grafts", error)) ||
      has_entries(common / "refs" / "replace"))
    return true;
  std::ifstream packed(common / "packed-refs", std::ios::binary);
  std::string line;
  while (std::getline(packed, line))
    if (line.find(" refs/replace/") != std::string::npos) return true;
  return false;
}

fs::path index_file(const fs::path& folder, const fs::path& common) {
  return folder / (repository_cache_name(common) + ".commits");
}

CommitIndex load_index(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return CommitIndex::read(in).value_or(CommitIndex{});
}

void save_index(const fs::path& file, const CommitIndex& index) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  // A cache: a file that cannot be written is read from git again next time.
  (void)replace_cache_file(file, [&](const PieceSink& put) { index.serialize_to(put); });
}

bool has_commit_graph(const fs::path& common) {
  const fs::path info = common / "objects" / "info";
  std::error_code error;
  return fs::exists(info / "commit-graph", error) ||
         fs::exists(info / "commit-graphs" / "commit-graph-chain", error);
}

// Whether git reads the repository's commit-graph: not where "core.commitGraph" is false, or
// where git cannot say (a value it does not take for a boolean, say).
bool git_reads_commit_graph(const fs::path& repository) {
  Result<GitOutput> output = run_git(config_bool_run(repository, "core.commitGraph"));
  if (!output) return false;
  if (output->exit_code == 1) return true;  // not set: git's default
  return output->succeeded() && output->stdout_bytes == "true\n";
}

// What git's commit-graph is, as far as the times of an index depend on it: git orders the
// commits it reads from a graph by the 34 bits of their time the graph keeps, and a commit
// dated before 1970 or past 2^34 seconds is read otherwise once a graph holds it. The layers'
// own checksums name a graph (git is not asked whether it reads it: a walk of the index must
// cost no git run); all zeros for none.
CommitIndex::GraphStamp commit_graph_stamp(const fs::path& common) {
  CommitIndex::GraphStamp stamp{};
  if (!has_commit_graph(common)) return stamp;
  const fs::path info = common / "objects" / "info";
  std::string named;
  // The single file's closing checksum, as git reads that file first, else the chain's names.
  if (std::ifstream single(info / "commit-graph", std::ios::binary); single) {
    single.seekg(-20, std::ios::end);
    named.resize(20);
    if (!single.read(named.data(), 20)) named = "unreadable";
    named.insert(0, "single ");
  } else {
    std::ifstream chain(info / "commit-graphs" / "commit-graph-chain", std::ios::binary);
    named = "chain " + std::string(std::istreambuf_iterator<char>(chain), {});
  }
  ready_sodium();
  crypto_generichash(stamp.data(), stamp.size(),
                     reinterpret_cast<const unsigned char*>(named.data()), named.size(), nullptr,
                     0);
  return stamp;
}

// The index of what the repository's commit-graph holds, for a repository without an index
// yet: read in a moment, where a walk of the whole history takes git seconds on a long one.
// A graph git is told to leave aside is left aside here too.
std::optional<CommitIndex> index_of_commit_graph(const fs::path& repository,
                                                 const fs::path& common) {
  if (!has_commit_graph(common) || !git_reads_commit_graph(repository)) return std::nullopt;
  return read_commit_graph_index(common / "objects");
}

std::atomic<std::uint64_t> walk_run_commits{kCommitIndexWalkRun};
std::atomic<std::uint64_t> most_beyond_graph{kMostCommitsBeyondGraph};
std::atomic<std::uint64_t> beyond_graph_run{kBeyondGraphRun};

// Places in `commits.ids`, each run's ordered by id, to tell whether a commit was printed: a
// run's walk is sorted once, and the few parents asked about are looked up in every run.
struct PrintedIds {
  const IndexedCommits& commits;
  std::vector<std::uint32_t> by_id;
  std::vector<std::size_t> run_starts;

  // Takes in the commits from `first` on, as one run.
  void take_from(std::size_t first) {
    run_starts.push_back(by_id.size());
    const std::size_t start = by_id.size();
    for (std::size_t place = first; place < commits.ids.size(); ++place)
      by_id.push_back(static_cast<std::uint32_t>(place));
    std::sort(by_id.begin() + static_cast<std::ptrdiff_t>(start), by_id.end(),
              [&](std::uint32_t a, std::uint32_t b) {
                return commit_index_id_before(commits.ids[a], commits.ids[b]);
              });
  }
  bool in_run(std::size_t run, const CommitIndexId& id) const {
    auto begin = by_id.begin() + static_cast<std::ptrdiff_t>(run_starts[run]);
    auto end = run + 1 < run_starts.size()
                   ? by_id.begin() + static_cast<std::ptrdiff_t>(run_starts[run + 1])
                   : by_id.end();
    auto found =
        std::lower_bound(begin, end, id, [&](std::uint32_t place, const CommitIndexId& wanted) {
          return commit_index_id_before(commits.ids[place], wanted);
        });
    return found != end && commits.ids[*found] == id;
  }
  bool in_last_run(const CommitIndexId& id) const { return in_run(run_starts.size() - 1, id); }
  bool holds(const CommitIndexId& id) const {
    for (std::size_t run = 0; run < run_starts.size(); ++run)
      if (in_run(run, id)) return true;
    return false;
  }
};

// One run of git's walk from `starts`, not into `known`, of at most `most` commits, added to
// `commits`; false when git fails or prints what is not a walk.
bool read_walk_run(const fs::path& repository, std::span<const std::string> starts,
                   std::span<const std::string> known, std::uint64_t most,
                   IndexedCommits& commits) {
  std::optional<std::string> listed = listed_walk_revisions(starts, known);
  if (!listed) return false;
  bool readable = true;
  LineSplitter lines([&](std::string_view line) -> Result<void> {
    if (!line.empty() && !add_walk_line(line, commits)) readable = false;
    return {};
  });
  GitRun run = rev_list_of_listed_run(
      repository, {"--timestamp", "--parents", "--max-count=" + std::to_string(most)}, *listed);
  // A whole history is tens of megabytes of short lines: read in gathered pieces, not one
  // wake-up for each of git's writes.
  run.gather_output = std::chrono::microseconds(500);
  auto output = stream_git_stdout(run, [&](std::string_view bytes) { return lines.take(bytes); });
  return output && ensure_git_success(*output) && lines.finish() && readable;
}

// The commits reachable from `wanted` and not from `known`, as git walks them; nothing when git
// fails (an excluded commit it no longer has, say) or prints what is not a walk.
//
// git holds every commit object its walk meets: a million commits without a commit-graph take
// it 570 MiB, and a run of 50,000 of them 130 MiB. So a long walk is read in runs of a bounded
// length, each starting where the one before stopped: from the parents the commits printed so
// far name and no run has printed. Where a clock ran backwards a later run may print a commit
// again; the index takes it once.
std::optional<IndexedCommits> read_missing_commits(const fs::path& repository,
                                                   std::span<const std::string> wanted,
                                                   std::span<const std::string> known) {
  // Beside git's run this process holds the commits read so far, so once they are many the
  // runs are shorter. A million commits without a commit-graph peaked at 203 MiB for this
  // process and git's together with runs of 50,000, at 186 MiB with runs of 12,500 after the
  // first 500,000 commits, for about 7% more time.
  constexpr std::size_t kManyCommits = 500'000;
  constexpr std::uint64_t kShortRun = 12'500;
  const std::uint64_t most = std::max<std::uint64_t>(walk_run_commits.load(), 1);
  IndexedCommits commits;
  PrintedIds printed{commits, {}, {}};
  std::vector<std::string> starts(wanted.begin(), wanted.end());
  std::vector<CommitIndexId> unprinted;
  while (!starts.empty()) {
    const std::size_t first = commits.ids.size();
    const std::uint64_t run = first >= kManyCommits ? std::min(most, kShortRun) : most;
    if (!read_walk_run(repository, starts, known, run, commits)) return std::nullopt;
    if (commits.ids.size() - first < run) break;  // the walk ended within the run
    printed.take_from(first);
    // Most parents a run names it prints itself: only the others are looked up in every run.
    for (std::size_t place = first; place < commits.ids.size(); ++place)
      for (std::uint32_t p = commits.parent_start[place]; p < commits.parent_start[place + 1]; ++p)
        if (!printed.in_last_run(commits.parents[p])) unprinted.push_back(commits.parents[p]);
    std::erase_if(unprinted, [&](const CommitIndexId& id) { return printed.holds(id); });
    std::ranges::sort(unprinted);
    unprinted.erase(std::unique(unprinted.begin(), unprinted.end()), unprinted.end());
    starts.clear();
    for (const CommitIndexId& id : unprinted) starts.push_back(commit_index_id_text(id));
  }
  return commits;
}

std::atomic<std::uint64_t> objects_of_a_long_walk{kObjectsOfALongWalk};

// The objects of the repository's packs, as their indexes' sizes tell: an index holds a 20-byte
// id and 8 bytes more for each (a SHA-256 repository's ids are larger, which only undercounts).
std::uint64_t packed_objects(const fs::path& common) {
  constexpr std::uint64_t kIndexHeader = 8 + 256 * 4;
  constexpr std::uint64_t kBytesPerObject = 20 + 4 + 4;
  std::uint64_t objects = 0;
  std::error_code error;
  for (fs::directory_iterator it(common / "objects" / "pack", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() != ".idx") continue;
    std::uintmax_t size = it->file_size(error);
    if (error) return objects;
    if (size > kIndexHeader) objects += (size - kIndexHeader) / kBytesPerObject;
  }
  return objects;
}

// Whether a new index of the repository is read from its objects side by side: where its packs
// are large enough for git's walk to take a while. However many objects the packs hold, what
// this process keeps of them at a time is bounded (see `packed_commits`); what it keeps of each
// commit is about what git's walk in bounded runs keeps.
bool reads_side_by_side(const fs::path& common) {
  return packed_objects(common) >= objects_of_a_long_walk.load();
}

// The whole history of the roots, for an index that starts empty: read from the objects side by
// side where that pays, else by git's walk.
std::optional<IndexedCommits> read_whole_history_of(const fs::path& repository,
                                                    const fs::path& common,
                                                    std::span<const std::string> missing) {
  if (reads_side_by_side(common)) {
    std::vector<CommitIndexId> roots;
    for (const std::string& root : missing)
      if (std::optional<CommitIndexId> id = parse_commit_index_id(root)) roots.push_back(*id);
    if (std::optional<IndexedCommits> read =
            read_whole_history(repository, common / "objects", roots))
      return read;
  }
  return read_missing_commits(repository, missing, {});
}

// Adds what the index misses of the roots' histories. False when git could not say.
bool bring_up_to_date(const fs::path& repository, const fs::path& common, CommitIndex& index,
                      std::span<const CommitIndexId> roots, bool& changed) {
  std::vector<std::string> missing;
  for (const CommitIndexId& root : roots)
    if (!index.find(root)) missing.push_back(commit_index_id_text(root));
  if (missing.empty()) return true;
  std::vector<std::string> known;
  for (std::uint32_t head : index.heads()) known.push_back(commit_index_id_text(index.id(head)));
  auto commits = known.empty() ? read_whole_history_of(repository, common, missing)
                               : read_missing_commits(repository, missing, known);
  if (!commits || !index.add(*commits)) {
    // The index names commits git no longer has (pruned after a branch went), or is of another
    // repository that once lay here: start it again from the roots alone.
    if (known.empty()) return false;
    index = CommitIndex{};
    commits = read_whole_history_of(repository, common, missing);
    if (!commits || !index.add(*commits)) return false;
  }
  changed = true;
  for (const CommitIndexId& root : roots)
    if (!index.find(root)) return false;
  return true;
}

// Where an index is kept: its file in the cache folder, or none for one kept in memory only.
struct IndexPlace {
  fs::path file;
  fs::path common_directory;

  // What walks side by side share it by.
  const fs::path& key() const { return file.empty() ? common_directory : file; }
};

std::shared_ptr<const CommitIndex> live_index(const fs::path& key);

// The common directory of a repository whose walks may be read from what its commits hold:
// it is found where git would find it (no GIT_* variable points git elsewhere,
// `locate_repository` sees to that), `wanted` holds of it, and no commit has other parents than
// it holds (asked last: it reads packed-refs whole).
std::optional<fs::path> walkable_common_directory(
    const fs::path& repository, bool (*wanted)(const fs::path& common) = nullptr) {
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location || (wanted && !wanted(location->common_directory)) ||
      parents_rewritten(location->common_directory))
    return std::nullopt;
  return location->common_directory;
}

// Where the repository's index is kept, where an index may stand for git's walk: the
// repository's walks may be read from its commits, and a cache folder is set. Without one, an
// index is kept in memory, for as long as walks hold it, where no commit-graph serves the walk
// and the index is read side by side: that read costs less than git's walk of the whole
// history, which the first page waits for.
std::optional<IndexPlace> servable_index(const fs::path& repository) {
  std::optional<fs::path> folder = current_folder();
  std::optional<fs::path> common = walkable_common_directory(
      repository, folder ? nullptr : +[](const fs::path& common) {
        return !has_commit_graph(common) && reads_side_by_side(common);
      });
  if (!common) return std::nullopt;
  return IndexPlace{folder ? index_file(*folder, *common) : fs::path(), *common};
}

}  // namespace

void set_commit_index_walk_run(std::uint64_t commits) { walk_run_commits = commits; }

void set_walk_beyond_graph(std::uint64_t most, std::uint64_t run) {
  most_beyond_graph = most;
  beyond_graph_run = run;
}

void set_commit_index_folder(std::optional<fs::path> folder) {
  std::lock_guard lock(folder_mutex);
  index_folder = std::move(folder);
}

bool commit_index_may_serve(const fs::path& repository) {
  std::optional<IndexPlace> place = servable_index(repository);
  if (!place) return false;
  if (place->file.empty()) return live_index(place->key()) != nullptr;
  std::error_code error;
  return fs::exists(place->file, error);
}

bool first_page_walks_whole_history(const fs::path& repository) {
  // Cheapest first: asking for the index reads packed-refs whole.
  std::optional<RepositoryLocation> location = locate_repository(repository);
  return location && !has_commit_graph(location->common_directory) &&
         packed_objects(location->common_directory) >= objects_of_a_long_walk.load() &&
         !commit_index_may_serve(repository);
}

void set_objects_of_a_long_walk(std::uint64_t objects) { objects_of_a_long_walk = objects; }

bool commit_index_worth_building(const fs::path& repository,
                                 std::optional<std::chrono::milliseconds> git_first_page) {
  // Longer than git takes for a first page that needs no walk of the whole history.
  constexpr std::chrono::milliseconds kSlowFirstPage{250};
  // What a page from the index costs beside its load and walk: its records, read as git's are.
  constexpr std::chrono::milliseconds kIndexPageFloor{10};
  constexpr std::chrono::nanoseconds kIndexCostPerCommit{150};
  std::optional<IndexPlace> place = servable_index(repository);
  if (!place) return false;
  if (!has_commit_graph(place->common_directory)) return true;
  if (!git_first_page) return false;
  if (*git_first_page >= kSlowFirstPage) return true;
  std::optional<std::uint64_t> commits = commit_graph_commits(place->common_directory / "objects");
  if (!commits) return false;
  const std::chrono::nanoseconds index_page =
      kIndexPageFloor + kIndexCostPerCommit * static_cast<std::int64_t>(*commits);
  return *git_first_page > index_page;
}

namespace {

std::optional<std::uint32_t> graph_place(const CommitGraphFile& graph, const CommitIndexId& id) {
  return graph.find(commit_index_oid(id));
}

// The commits the walk of `missing` reaches that the graph does not hold, as git walks them:
// not into the histories of `held`, which the graph holds whole. git does not know where the
// graph begins, so it walks in short runs, each from the roots and parents the runs before did
// not print and the graph does not hold, until none is left. Nothing when git fails or prints what
// is not a walk, or past `most_beyond_graph` such commits.
std::optional<NumberedCommits> commits_beyond_graph(const fs::path& repository,
                                                    const CommitGraphFile& graph,
                                                    std::span<const std::string> missing,
                                                    std::span<const std::string> held) {
  const std::uint64_t most = most_beyond_graph.load();
  const std::uint64_t run = std::max<std::uint64_t>(beyond_graph_run.load(), 1);
  struct IdHash {
    std::size_t operator()(const CommitIndexId& id) const {
      std::size_t hash = 0;
      std::memcpy(&hash, id.data(), sizeof hash);
      return hash;
    }
  };
  std::unordered_map<CommitIndexId, std::uint32_t, IdHash> beyond_at;
  IndexedCommits beyond;  // what git printed that the graph does not hold, each once
  std::vector<std::string> starts(missing.begin(), missing.end());
  while (!starts.empty()) {
    IndexedCommits printed;
    if (!read_walk_run(repository, starts, held, run, printed)) return std::nullopt;
    for (std::size_t at = 0; at < printed.ids.size(); ++at) {
      if (beyond_at.contains(printed.ids[at]) || graph_place(graph, printed.ids[at])) continue;
      beyond_at.emplace(printed.ids[at], static_cast<std::uint32_t>(beyond.ids.size()));
      beyond.add(printed.ids[at], printed.times[at],
                 std::span(printed.parents)
                     .subspan(printed.parent_start[at],
                              printed.parent_start[at + 1] - printed.parent_start[at]));
    }
    if (beyond.ids.size() > most) return std::nullopt;
    if (printed.ids.size() < run) break;  // the walk ended within the run
    // The next run starts from what is wanted and not printed yet: roots a run stopped short
    // of, and parents.
    std::vector<std::string> unprinted;
    for (const std::string& root : missing)
      if (std::optional<CommitIndexId> id = parse_commit_index_id(root);
          id && !beyond_at.contains(*id))
        unprinted.push_back(root);
    for (const CommitIndexId& parent : beyond.parents)
      if (!beyond_at.contains(parent) && !graph_place(graph, parent))
        unprinted.push_back(commit_index_id_text(parent));
    starts = std::move(unprinted);
    std::ranges::sort(starts);
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  }
  NumberedCommits numbered;
  numbered.ids = std::move(beyond.ids);
  numbered.times = std::move(beyond.times);
  numbered.parent_start = std::move(beyond.parent_start);
  numbered.parents.reserve(beyond.parents.size());
  for (const CommitIndexId& parent : beyond.parents) {
    if (std::optional<std::uint32_t> place = graph_place(graph, parent)) {
      numbered.parents.push_back(*place);
    } else if (auto found = beyond_at.find(parent); found != beyond_at.end()) {
      numbered.parents.push_back(graph.size() + found->second);
    } else {
      return std::nullopt;  // git printed a commit without its parent
    }
  }
  return numbered;
}

}  // namespace

std::optional<CommitGraphWalk> commit_graph_walk(const fs::path& repository,
                                                 std::span<const HistoryRoot> roots) {
  if (roots.empty()) return std::nullopt;
  std::vector<CommitIndexId> ids;
  ids.reserve(roots.size());
  for (const HistoryRoot& root : roots) {
    std::optional<CommitIndexId> id = parse_commit_index_id(root.target);
    if (!id) return std::nullopt;
    ids.push_back(*id);
  }
  std::optional<fs::path> common = walkable_common_directory(repository, has_commit_graph);
  if (!common) return std::nullopt;
  std::optional<CommitGraphFile> opened = CommitGraphFile::open(*common / "objects");
  // A graph git is told to leave aside is left aside here too.
  if (!opened || !git_reads_commit_graph(repository)) return std::nullopt;
  auto graph = std::make_shared<const CommitGraphFile>(std::move(*opened));
  // Roots newer than the graph (commits made since git last wrote it) are walked by git down
  // to the graph's commits.
  std::vector<std::string> missing;
  std::vector<std::string> held;
  for (const CommitIndexId& id : ids)
    (graph_place(*graph, id) ? held : missing).push_back(commit_index_id_text(id));
  NumberedCommits beyond;
  if (!missing.empty()) {
    std::optional<NumberedCommits> read = commits_beyond_graph(repository, *graph, missing, held);
    if (!read) return std::nullopt;
    beyond = std::move(*read);
  }
  return CommitGraphWalk::start(std::move(graph), ids, std::move(beyond));
}

namespace {

// The index of each file that walks still hold, so that walks side by side share one copy and
// a walk started while another runs reads no file. Only the walks hold it: once the last one
// ends, the index goes, and a long history's tens of megabytes with it.
std::mutex live_mutex;
std::map<fs::path, std::weak_ptr<const CommitIndex>> live_indexes;

std::shared_ptr<const CommitIndex> live_index(const fs::path& key) {
  std::lock_guard lock(live_mutex);
  auto found = live_indexes.find(key);
  return found == live_indexes.end() ? nullptr : found->second.lock();
}

void keep_live(const fs::path& file, const std::shared_ptr<const CommitIndex>& index) {
  std::lock_guard lock(live_mutex);
  std::erase_if(live_indexes, [](const auto& entry) { return entry.second.expired(); });
  live_indexes[file] = index;
}

// The index brought up to date for the roots, with where the walk of them starts; none when
// it cannot serve.
struct ServingIndex {
  std::shared_ptr<const CommitIndex> index;
  std::vector<std::uint32_t> starts;
};

std::optional<ServingIndex> index_for_walk(const fs::path& repository,
                                           std::span<const HistoryRoot> roots) {
  if (roots.empty()) return std::nullopt;
  std::optional<IndexPlace> place = servable_index(repository);
  if (!place) return std::nullopt;
  std::vector<CommitIndexId> root_ids;
  for (const HistoryRoot& root : roots) {
    auto id = parse_commit_index_id(root.target);
    if (!id) return std::nullopt;
    root_ids.push_back(*id);
  }

  ServingIndex serving;
  {
    std::shared_ptr<std::mutex> file_lock = update_lock(place->key());
    std::lock_guard lock(*file_lock);
    serving.index = live_index(place->key());
    const bool holds_roots = serving.index && std::ranges::all_of(root_ids, [&](const auto& id) {
                               return serving.index->find(id).has_value();
                             });
    if (!holds_roots) {
      // Walks may hold the live index as it is: the one brought up to date is a copy.
      CommitIndex index = serving.index         ? CommitIndex(*serving.index)
                          : place->file.empty() ? CommitIndex{}
                                                : load_index(place->file);
      // Times read under another commit-graph than git reads now may order otherwise than git
      // does: such an index starts again, from the graph git reads now where there is one.
      const CommitIndex::GraphStamp stamp = commit_graph_stamp(place->common_directory);
      if (index.graph_stamp() != stamp) index = CommitIndex{};
      bool changed = false;
      if (index.size() == 0) {
        if (std::optional<CommitIndex> graph =
                index_of_commit_graph(repository, place->common_directory)) {
          index = std::move(*graph);
          changed = true;
        }
      }
      if (!bring_up_to_date(repository, place->common_directory, index, root_ids, changed))
        return std::nullopt;
      index.set_graph_stamp(stamp);
      if (changed && !place->file.empty()) save_index(place->file, index);
      serving.index = std::make_shared<const CommitIndex>(std::move(index));
      keep_live(place->key(), serving.index);
    }
  }
  serving.starts.reserve(root_ids.size());
  for (const CommitIndexId& root : root_ids) serving.starts.push_back(*serving.index->find(root));
  return serving;
}

// The first `max_count` commits of the walk (all without it) to `visit`, which answers false to
// stop.
void walk_served(const ServingIndex& serving, std::optional<std::uint64_t> max_count,
                 const std::function<bool(std::uint32_t commit)>& visit) {
  std::uint64_t left = max_count.value_or(std::numeric_limits<std::uint64_t>::max());
  serving.index->walk_date_order(serving.starts, [&](std::uint32_t commit) {
    if (left == 0) return false;
    --left;
    return visit(commit);
  });
}

}  // namespace

Result<bool> walk_with_commit_index(const fs::path& repository, std::span<const HistoryRoot> roots,
                                    const std::function<Result<void>(HistoryWalkEntry&&)>& consume,
                                    std::optional<std::uint64_t> max_count) {
  std::optional<ServingIndex> serving = index_for_walk(repository, roots);
  if (!serving) return false;
  const CommitIndex& index = *serving->index;
  std::optional<AppError> stopped;
  walk_served(*serving, max_count, [&](std::uint32_t commit) {
    HistoryWalkEntry entry;
    entry.id = commit_index_id_text(index.id(commit));
    for (std::uint32_t parent : index.parents(commit))
      entry.parents.push_back(commit_index_id_text(index.id(parent)));
    if (auto taken = consume(std::move(entry)); !taken) {
      stopped = std::move(taken).error();
      return false;
    }
    return true;
  });
  if (stopped) return std::unexpected(std::move(*stopped));
  return true;
}

std::optional<std::vector<CommitIndexId>> commit_ids_walked_by_index(
    const fs::path& repository, std::span<const HistoryRoot> roots,
    std::optional<std::uint64_t> max_count) {
  std::vector<CommitIndexId> ids;
  {
    std::optional<ServingIndex> serving = index_for_walk(repository, roots);
    if (!serving) return std::nullopt;
    const std::size_t size = serving->index->size();
    ids.reserve(std::min<std::uint64_t>(max_count.value_or(size), size));
    walk_served(*serving, max_count, [&](std::uint32_t commit) {
      ids.push_back(serving->index->id(commit));
      return true;
    });
  }
  // The index (unless a walk still holds it) and this walk were tens of megabytes on a long
  // history; the allocator would keep them for this process, beside the readers that read
  // every commit next.
  ::malloc_trim(0);
  return ids;
}

}  // namespace vellumark
