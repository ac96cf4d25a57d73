#include "repository/inspect_repository.h"

#include <array>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/diagnostics_log.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_symbolic_ref.h"
#include "lib/run_beside.h"
#include "repository/configuration_stamp.h"
#include "repository/library/libgit2_inspection.h"
#include "repository/printed_values.h"
#include "repository/repository_stamp.h"
#include "repository/sequencer_state.h"
#include "text/unicode_space.h"
#include "text/url_redaction.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

constexpr int kInspectionAttempts = 9;
constexpr auto kIndexLockWait = std::chrono::milliseconds(150);

std::string display_path(const std::filesystem::path& path) {
  return text::to_utf8_lossy(path.native());
}

// Writes the started record, runs the stage and writes the finished record.
template <typename Stage>
auto logged_stage(std::string_view stage, const std::filesystem::path& repo, Stage&& run) {
  std::string shown = display_path(repo);
  record_app_diagnostic("repository_inspection",
                        fmt::format("stage={} phase=started repo={}", stage, shown));
  auto started = std::chrono::steady_clock::now();
  auto result = run();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  record_app_diagnostic("repository_inspection",
                        fmt::format("stage={} phase=finished duration_ms={} outcome={} repo={}",
                                    stage, elapsed.count(), result ? "success" : "error", shown));
  return result;
}

std::vector<std::string> output_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Paths printed by git keep their bytes: a decoded path could name another folder.
Result<std::string> run_git_path_lines(const GitRun& run) {
  GitOutput output = VM_TRY(run_git_read(run));
  std::string_view bytes = output.stdout_bytes;
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  return std::string(bytes);
}

struct CorePaths {
  bool bare = false;
  std::string git_directory;
  std::string common_directory;
  std::optional<std::string> top_level;
};

Result<CorePaths> read_core_paths(const std::filesystem::path& path) {
  auto full = run_git_path_lines(repository_paths_run(path, true));
  if (full) {
    auto lines = output_lines(*full);
    if (lines.size() == 4 && lines[0] == "false")
      return CorePaths{false, lines[1], lines[2], lines[3]};
  }
  std::string metadata = VM_TRY(run_git_path_lines(repository_paths_run(path, false)));
  auto lines = output_lines(metadata);
  if (lines.size() != 3 || (lines[0] != "true" && lines[0] != "false")) {
    return std::unexpected(AppError::git_failed("unexpected rev-parse repository metadata output"));
  }
  CorePaths paths{lines[0] == "true", lines[1], lines[2], std::nullopt};
  // Opened at (or inside) the git directory of a repository with a work tree, git answers
  // without one, as in a bare repository: the history, references and objects read there, the
  // work tree does not. So does the snapshot.
  if (!paths.bare &&
      trim_unicode_space(VM_TRY(run_git_path_lines(inside_work_tree_run(path)))) != "false") {
    paths.top_level = VM_TRY(run_git_path_lines(top_level_run(path)));
  }
  return paths;
}

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

constexpr std::size_t kKeptInspections = 32;

// The parts an inspection keeps, one cache for each type of part.
template <typename Part>
StampedCache<Part>& kept_parts() {
  static StampedCache<Part> cache(kKeptInspections, kKeptInspections);
  return cache;
}

struct IndexConflicts {
  bool any = false;
};

// The stamps of the files that decide each kept part, taken before the parts are read; none
// where no stamp could prove a part unchanged.
struct PartStamps {
  std::optional<RepositoryStamp> place;  // paths: the ".git" entry, commondir, configuration
  std::optional<RepositoryStamp> index;  // the place and the index
  std::optional<RepositoryStamp> configuration;  // remotes
};

PartStamps stamp_parts(const std::filesystem::path& path, InspectionReuse reuse) {
  PartStamps stamps;
  if (reuse != InspectionReuse::SettledParts || !path.is_absolute()) return stamps;
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return stamps;
  stamps.configuration = stamp_configuration(*location);
  if (!stamps.configuration) return stamps;
  stamps.place = stamps.configuration;
  add_place_stamp(*stamps.place, path / ".git");
  add_file_stamps(*stamps.place, {location->git_directory / "commondir"});
  stamps.index = stamps.place;
  add_file_stamps(*stamps.index, {location->git_directory / "index"});
  return stamps;
}

// The kept part while its stamp holds; otherwise read, and kept under a settled stamp.
template <typename Part, typename Read>
Result<Part> kept_or_read(const std::optional<RepositoryStamp>& stamp,
                          const std::filesystem::path& path, Read&& read) {
  if (!stamp) return read();
  const std::string& key = path.native();
  if (std::shared_ptr<const Part> found = kept_parts<Part>().find(key, *stamp)) return *found;
  Part part = VM_TRY(read());
  kept_parts<Part>().store(key, *stamp, std::make_shared<const Part>(part));
  return part;
}

// The index alone says whether a path is unmerged; a diff would also compare every file of the
// working tree, which costs a third of a status run on a large tree.
Result<IndexConflicts> read_index_conflicts(const std::filesystem::path& repo) {
  GitOutput unmerged = VM_TRY(run_git_read(unmerged_files_run(repo)));
  return IndexConflicts{!unmerged.stdout_bytes.empty()};
}

// kept_or_read on a thread of its own, unless the part is kept.
template <typename Part, typename Read>
std::future<Result<Part>> kept_or_read_beside(const std::optional<RepositoryStamp>& stamp,
                                              const std::filesystem::path& path, Read read) {
  if (stamp) {
    if (std::shared_ptr<const Part> found = kept_parts<Part>().find(path.native(), *stamp)) {
      std::promise<Result<Part>> kept;
      kept.set_value(*found);
      return kept.get_future();
    }
  }
  return start_beside(
      [&stamp, &path, read = std::move(read)] { return kept_or_read<Part>(stamp, path, read); });
}

template <typename ReadConflicts>
Result<RepositoryState> read_repository_state(const std::filesystem::path& git_directory, bool bare,
                                              ReadConflicts&& read_conflicts) {
  static const std::array<std::pair<std::string_view, RepositoryState>, 5> kMarkers = {{
      {"MERGE_HEAD", RepositoryState::Merge},
      {"rebase-merge", RepositoryState::Rebase},
      {"rebase-apply", RepositoryState::Rebase},
      {"CHERRY_PICK_HEAD", RepositoryState::CherryPick},
      {"REVERT_HEAD", RepositoryState::Revert},
  }};
  for (const auto& [entry, state] : kMarkers) {
    if (entry_exists(git_directory / entry)) return state;
  }
  // A cherry-pick or revert of several commits between two of its steps (or killed in one)
  // has no marker of the step; git's sequencer still holds the steps to come.
  if (std::optional<SequencerStep> step = read_sequencer_step(git_directory)) return step->state;
  if (entry_exists(git_directory / "BISECT_LOG")) return RepositoryState::Bisect;
  // A failed probe is a failure, not a clean tree; a bare repository has no index to
  // hold conflicts, so it is not asked at all.
  if (bare) return RepositoryState::Clean;
  IndexConflicts conflicts = VM_TRY(read_conflicts());
  return conflicts.any ? RepositoryState::Conflict : RepositoryState::Clean;
}

Result<std::vector<RepositoryRemote>> read_remotes(const std::filesystem::path& repo) {
  // The snapshot goes to the interface: a password in a URL never does.
  auto masked = [](const std::optional<std::string>& url) -> std::optional<std::string> {
    if (!url) return std::nullopt;
    return text::mask_url_password(*url);
  };
  std::vector<RepositoryRemote> remotes;
  for (ConfiguredRemote& remote : VM_TRY(read_configured_remotes(repo))) {
    remotes.push_back(RepositoryRemote{std::move(remote.name), masked(remote.fetch_url),
                                       masked(remote.push_url)});
  }
  return remotes;
}

Result<std::pair<std::uint64_t, std::uint64_t>> count_references(
    const std::filesystem::path& repo, const std::optional<LibraryRepositoryInspection>& library) {
  std::vector<std::string> names;
  if (library) {
    for (const LibraryReferenceEntry& entry : library->references) names.push_back(entry.name);
  } else {
    std::string listing = VM_TRY(
        run_git_trimmed_stdout(for_each_ref_run(repo, {{"refname"}}, {"refs/heads", "refs/tags"})));
    names = output_lines(listing);
  }
  std::uint64_t branches = 0;
  std::uint64_t tags = 0;
  for (const std::string& name : names) {
    branches += name.starts_with("refs/heads/");
    tags += name.starts_with("refs/tags/");
  }
  return std::pair{branches, tags};
}

Result<RepositoryHead> read_head(const std::filesystem::path& repo,
                                 const std::optional<LibraryRepositoryInspection>& library) {
  if (library && library->head_symbolic_target) {
    std::string name =
        library->head_symbolic_target->substr(std::string_view("refs/heads/").size());
    if (library->head_commit) return BranchHead{name, library->head_commit};
    return UnbornHead{name};
  }
  if (library && library->head_commit) return DetachedHead{*library->head_commit};
  return read_head_with_git(repo);
}

// The reads that need nothing of the core paths, under way while those are read. (A future
// that is not asked waits when it goes, before what it refers to.)
struct InspectionReads {
  std::future<Result<std::pair<std::uint64_t, std::uint64_t>>> counts;
  std::future<Result<RepositoryHead>> head;
  std::future<Result<IndexConflicts>> conflicts;
  std::future<Result<std::vector<RepositoryRemote>>> remotes;
};

// Without libgit2 the references and HEAD are git runs of their own that need nothing of the
// rest: they start now, beside the reads that follow. libgit2 has read both already, and they
// are taken from it when asked.
void start_reference_reads(InspectionReads& reads, const std::filesystem::path& path,
                           const std::optional<LibraryRepositoryInspection>& library) {
  auto read_counts = [&] { return count_references(path, library); };
  auto read_head_now = [&] { return read_head(path, library); };
  reads.counts =
      library ? std::async(std::launch::deferred, read_counts) : start_beside(read_counts);
  reads.head =
      library ? std::async(std::launch::deferred, read_head_now) : start_beside(read_head_now);
}

// The index's conflicts and the remotes need only the path: their git runs start as soon as
// it is known whether the repository is bare. A kept part starts nothing.
void start_part_reads(InspectionReads& reads, const PartStamps& stamps,
                      const std::filesystem::path& path, bool bare) {
  if (!bare)
    reads.conflicts = kept_or_read_beside<IndexConflicts>(
        stamps.index, path, [&] { return read_index_conflicts(path); });
  reads.remotes = kept_or_read_beside<std::vector<RepositoryRemote>>(
      stamps.configuration, path, [&] { return read_remotes(path); });
}

// The git directories and the work tree of the repository at the path; a path that is none
// says so.
Result<CorePaths> read_core_stages(const std::filesystem::path& path, const PartStamps& stamps) {
  VM_TRY(logged_stage("path", path, [&]() -> Result<void> {
    if (!entry_exists(path)) return std::unexpected(AppError::repository_not_found(path.native()));
    return {};
  }));
  auto core = logged_stage("core_paths", path, [&] {
    return kept_or_read<CorePaths>(stamps.place, path, [&] { return read_core_paths(path); });
  });
  if (!core) {
    const AppError& error = core.error();
    if (error.git_failure() == GitFailure::NotARepository) {
      return std::unexpected(AppError::not_a_repository(path.native()));
    }
    return std::unexpected(error);
  }
  return core;
}

// Where the snapshot's repository lives: its git directories, its work tree if it has one (the
// snapshot's path then), bare or not.
Result<void> place_snapshot(RepositorySnapshot& snapshot, const std::filesystem::path& path,
                            const CorePaths& core) {
  std::optional<std::filesystem::path> worktree_root = VM_TRY(
      logged_stage("worktree_root", path, [&]() -> Result<std::optional<std::filesystem::path>> {
        if (!core.top_level) return std::nullopt;
        return against(path, *core.top_level);
      }));
  snapshot.git_directory = against(path, core.git_directory).native();
  snapshot.git_common_directory = against(path, core.common_directory).native();
  snapshot.path = (worktree_root ? *worktree_root : path).native();
  if (worktree_root) snapshot.worktree_path = worktree_root->native();
  snapshot.is_bare = core.bare;
  return {};
}

// A repository is named by the last component of its path, which must be text.
Result<void> name_snapshot(RepositorySnapshot& snapshot) {
  std::filesystem::path repo_path(snapshot.path);
  std::string last = repo_path.filename().native();
  if (last.empty() || !text::is_valid_utf8(last)) {
    return std::unexpected(AppError::invalid_repository_path(repo_path.native()));
  }
  snapshot.name = last;
  return {};
}

Result<RepositoryState> read_state_stage(const std::filesystem::path& path,
                                         const RepositorySnapshot& snapshot,
                                         const PartStamps& stamps, InspectionReads& reads) {
  return logged_stage("status", path, [&] {
    return read_repository_state(snapshot.git_directory, snapshot.is_bare, [&] {
      // Not started where libgit2 took a working tree for bare.
      return reads.conflicts.valid() ? reads.conflicts.get()
                                     : kept_or_read<IndexConflicts>(stamps.index, path, [&] {
                                         return read_index_conflicts(path);
                                       });
    });
  });
}

}  // namespace

Result<std::string> run_git_trimmed_stdout(const GitRun& run) {
  GitOutput output = VM_TRY(run_git_read(run));
  return trimmed_text(output.stdout_bytes);
}

Result<RepositoryHead> read_head_with_git(const std::filesystem::path& repository) {
  // Two reads that need nothing of each other; each git start costs milliseconds.
  auto branch_read =
      start_beside([&] { return run_git_trimmed_stdout(head_branch_run(repository)); });
  auto commit = run_git_trimmed_stdout(verify_revision_run(repository, "HEAD", true));
  auto branch = branch_read.get();
  if (branch && commit) return BranchHead{*branch, *commit};
  if (branch) return UnbornHead{*branch};
  if (commit) return DetachedHead{*commit};
  return std::unexpected(AppError::git_failed("could not determine repository HEAD"));
}

Result<RepositorySnapshot> inspect_repository(const std::filesystem::path& path,
                                              InspectionReuse reuse) {
  const PartStamps stamps = stamp_parts(path, reuse);
  std::optional<LibraryRepositoryInspection> library = try_libgit2_repository_inspection(path);
  InspectionReads reads;
  start_reference_reads(reads, path, library);
  // Where libgit2 has found a repository the part reads start now, beside the core paths;
  // otherwise once those are read.
  if (library) start_part_reads(reads, stamps, path, library->bare);
  CorePaths core = VM_TRY(read_core_stages(path, stamps));
  if (!reads.remotes.valid()) start_part_reads(reads, stamps, path, core.bare);

  RepositorySnapshot snapshot;
  VM_TRY(place_snapshot(snapshot, path, core));
  auto counts = VM_TRY(logged_stage("references", path, [&] { return reads.counts.get(); }));
  snapshot.branches = counts.first;
  snapshot.tags = counts.second;
  VM_TRY(name_snapshot(snapshot));
  snapshot.head = VM_TRY(logged_stage("head", path, [&] { return reads.head.get(); }));
  snapshot.repository_state = VM_TRY(read_state_stage(path, snapshot, stamps, reads));
  snapshot.remotes = VM_TRY(logged_stage("remotes", path, [&] { return reads.remotes.get(); }));
  record_repository_inspection_capability();
  return snapshot;
}

void clear_kept_inspection_parts() {
  kept_parts<CorePaths>().clear();
  kept_parts<IndexConflicts>().clear();
  kept_parts<std::vector<RepositoryRemote>>().clear();
}

bool is_index_lock_contention(const AppError& error) {
  return error.kind() == AppErrorKind::GitFailed && error.git_failure() == GitFailure::LockHeld;
}

Result<RepositorySnapshot> inspect_repository_retrying(const std::filesystem::path& path,
                                                       InspectionReuse reuse) {
  for (int attempt = 1;; ++attempt) {
    auto snapshot = inspect_repository(path, reuse);
    if (snapshot || attempt == kInspectionAttempts || !is_index_lock_contention(snapshot.error())) {
      return snapshot;
    }
    std::this_thread::sleep_for(kIndexLockWait);
  }
}

}  // namespace vellumark
