#include "working_tree/status_library/libgit2_status.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "libgit2/attribute_files.h"
#include "libgit2/handles.h"
#include "libgit2/repository_checks.h"
#include "repository/configuration_stamp.h"
#include "repository/repository_stamp.h"
#include "text/utf8.h"
#include "working_tree/line_counts.h"

namespace vellumark {
namespace {

using libgit2::refuse;
using libgit2::refuse_with_library_error;

constexpr std::string_view kCustomAttributes = "Custom attributes require CLI";

// Settings that change what status or its diffs report.
std::optional<std::string> status_setting_refusal(std::string_view name, const char*) {
  static const std::set<std::string_view> kRefusedNames = {
      "status.renames",          "core.attributesfile",   "core.sparsecheckout",
      "core.sparsecheckoutcone", "core.bigfilethreshold", "extensions.worktreeconfig"};
  if (libgit2::is_plain_diff_setting(name) || kRefusedNames.contains(name))
    return "Custom status/diff configuration requires CLI";
  return std::nullopt;
}

// Everything about the repository, before its index, that git could read differently.
Result<libgit2::Repository> open_for_status(const std::filesystem::path& path) {
  libgit2::Repository repository = VM_TRY(libgit2::open_repository_for_read(path));
  VM_TRY(libgit2::refuse_settings(repository.get(), status_setting_refusal));
  VM_TRY(libgit2::require_sha1_objects(repository.get()));
  VM_TRY(libgit2::refuse_repository_attribute_files(repository.get(), kCustomAttributes));
  VM_TRY(libgit2::refuse_replacement_objects(repository.get(), "Replacement objects require CLI"));
  // Only XDG_CONFIG_HOME and HOME say where the user's file lies for this read.
  std::optional<std::filesystem::path> user_file;
  if (auto config_home = libgit2::xdg_config_home())
    user_file = libgit2::git_attributes_path_under(*config_home);
  VM_TRY(libgit2::refuse_user_attribute_file(user_file, "Global attributes require CLI"));
  return repository;
}

Result<void> check_index(git_index* index) {
  if (git_index_has_conflicts(index)) return refuse("Conflict status requires CLI");
  std::size_t count = git_index_entrycount(index);
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index, i);
    if (libgit2::last_path_component(entry->path) == ".gitattributes")
      return refuse("Indexed attributes require CLI");
    if (entry->mode == GIT_FILEMODE_COMMIT ||
        (entry->flags_extended & GIT_INDEX_ENTRY_EXTENDED_FLAGS))
      return refuse("Submodules or extended index entries require CLI");
  }
  return {};
}

char index_letter(unsigned int status) {
  if (status & GIT_STATUS_INDEX_NEW) return 'A';
  if (status & GIT_STATUS_INDEX_DELETED) return 'D';
  if (status & GIT_STATUS_INDEX_TYPECHANGE) return 'T';
  if (status & GIT_STATUS_INDEX_MODIFIED) return 'M';
  return '.';
}

char worktree_letter(unsigned int status) {
  if (status & GIT_STATUS_WT_DELETED) return 'D';
  if (status & GIT_STATUS_WT_TYPECHANGE) return 'T';
  if (status & GIT_STATUS_WT_MODIFIED) return 'M';
  return '.';
}

Result<std::vector<WorkingTreeStatusEntry>> read_status_list(git_repository* repository) {
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                  GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX | GIT_STATUS_OPT_SORT_CASE_SENSITIVELY |
                  GIT_STATUS_OPT_NO_REFRESH | GIT_STATUS_OPT_INCLUDE_UNREADABLE;
  libgit2::StatusList list =
      VM_TRY(libgit2::acquire<libgit2::StatusList>(git_status_list_new, repository, &options));
  std::vector<WorkingTreeStatusEntry> tracked;
  std::vector<WorkingTreeStatusEntry> untracked;
  std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    unsigned int status = entry->status;
    const git_diff_delta* delta =
        entry->index_to_workdir ? entry->index_to_workdir : entry->head_to_index;
    const char* raw_path =
        delta ? (delta->new_file.path ? delta->new_file.path : delta->old_file.path) : nullptr;
    if (!raw_path) return refuse("Missing status path");
    std::string path = raw_path;
    if (status & GIT_STATUS_WT_NEW) {
      if (status != GIT_STATUS_WT_NEW)
        return refuse("Combined tracked/untracked status requires CLI");
      if (!text::is_valid_utf8(path)) return refuse("Non-UTF-8 status path");
      WorkingTreeStatusEntry untracked_entry;
      untracked_entry.path = std::move(path);
      untracked_entry.untracked = true;
      untracked.push_back(std::move(untracked_entry));
      continue;
    }
    if (status & (GIT_STATUS_CONFLICTED | GIT_STATUS_WT_UNREADABLE | GIT_STATUS_WT_RENAMED |
                  GIT_STATUS_INDEX_RENAMED))
      return refuse("Rename/conflict status requires CLI");
    char xy[2] = {index_letter(status), worktree_letter(status)};
    if (xy[0] == '.' && xy[1] == '.') return refuse("Unsupported status flags");
    if (!text::is_valid_utf8(path)) return refuse("Non-UTF-8 status path");
    tracked.push_back(build_tracked_status_entry(std::move(path), std::nullopt,
                                                 std::string_view(xy, 2), "N...", false));
  }
  for (WorkingTreeStatusEntry& entry : untracked) tracked.push_back(std::move(entry));
  return tracked;
}

Result<void> check_changed_attributes(const std::vector<WorkingTreeStatusEntry>& entries,
                                      const char* workdir) {
  std::set<std::string, std::less<>> checked;
  for (const WorkingTreeStatusEntry& entry : entries) {
    if (libgit2::last_path_component(entry.path) == ".gitattributes")
      return refuse("Changed attributes require CLI");
    VM_TRY(libgit2::climb_unvisited_folders(
        entry.path, checked, [workdir](std::string_view folder) -> Result<void> {
          if (workdir && libgit2::path_join_exists(workdir, libgit2::attributes_file_in(folder)))
            return refuse(kCustomAttributes);
          return {};
        }));
  }
  return {};
}

struct PathCounts {
  OptionalLineCount additions;
  OptionalLineCount deletions;
  bool binary = false;
};

bool needs_numstat_quoting(std::string_view path) {
  for (unsigned char byte : path) {
    if (byte >= 0x80 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '"' || byte == '\\')
      return true;
  }
  return false;
}

Result<void> apply_diff_line_stats(git_diff* diff, std::vector<WorkingTreeStatusEntry>& entries,
                                   bool staged_side) {
  std::map<std::string, PathCounts> recorded;
  std::size_t deltas = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < deltas; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    if (delta->old_file.mode == GIT_FILEMODE_COMMIT || delta->new_file.mode == GIT_FILEMODE_COMMIT)
      return refuse("Submodule diff requires CLI");
    if (!delta->new_file.path) return refuse("Missing diff path");
    std::string path = delta->new_file.path;
    if (!text::is_valid_utf8(path)) return refuse("Non-UTF-8 diff path");
    if (needs_numstat_quoting(path)) return refuse("Quoted numstat paths require CLI");
    libgit2::Patch patch = VM_TRY(libgit2::acquire<libgit2::Patch>(git_patch_from_diff, diff, i));
    PathCounts counts;
    const git_diff_delta* patch_delta = patch ? git_patch_get_delta(patch.get()) : nullptr;
    bool binary =
        !patch || (patch_delta && ((patch_delta->new_file.flags | patch_delta->old_file.flags) &
                                   GIT_DIFF_FLAG_BINARY));
    if (binary) {
      counts.binary = true;
    } else {
      std::size_t context = 0, additions = 0, deletions = 0;
      if (git_patch_line_stats(&context, &additions, &deletions, patch.get()) != 0)
        return refuse_with_library_error();
      constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
      if (additions > kMax || deletions > kMax)
        return refuse("number too large to fit in target type");
      counts.additions = static_cast<std::uint32_t>(additions);
      counts.deletions = static_cast<std::uint32_t>(deletions);
    }
    auto [found, inserted] = recorded.try_emplace(path, counts);
    if (inserted) continue;
    // A type change arrives as a deletion and an addition of the same path.
    PathCounts& earlier = found->second;
    if (earlier.binary || counts.binary) return refuse("Binary type changes require CLI");
    std::uint64_t added = std::uint64_t{*earlier.additions} + *counts.additions;
    std::uint64_t deleted = std::uint64_t{*earlier.deletions} + *counts.deletions;
    if (added > std::numeric_limits<std::uint32_t>::max() ||
        deleted > std::numeric_limits<std::uint32_t>::max())
      return refuse("Line count overflow");
    earlier.additions = static_cast<std::uint32_t>(added);
    earlier.deletions = static_cast<std::uint32_t>(deleted);
  }
  for (WorkingTreeStatusEntry& entry : entries) {
    auto found = recorded.find(entry.path);
    if (found == recorded.end()) continue;
    if (staged_side) {
      entry.staged_additions = found->second.additions;
      entry.staged_deletions = found->second.deletions;
    } else {
      entry.unstaged_additions = found->second.additions;
      entry.unstaged_deletions = found->second.deletions;
    }
  }
  return {};
}

// Diff options naming, as literal paths, only the entries of one side: those are all the counts
// are read for, and without the list the unstaged diff would look at every file of the working
// tree a second time. Every path such a diff can report for a changed file is one of them.
class SidePathList {
 public:
  SidePathList(const git_diff_options& base, std::vector<WorkingTreeStatusEntry>& entries,
               bool staged_side)
      : options_(base) {
    for (WorkingTreeStatusEntry& entry : entries) {
      if (staged_side ? entry.staged : entry.unstaged) paths_.push_back(entry.path.data());
    }
    options_.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    options_.pathspec.strings = paths_.data();
    options_.pathspec.count = paths_.size();
  }
  SidePathList(const SidePathList&) = delete;  // the options point into this object
  SidePathList& operator=(const SidePathList&) = delete;
  const git_diff_options* options() const { return &options_; }

 private:
  std::vector<char*> paths_;
  git_diff_options options_;
};

Result<void> apply_staged_counts(git_repository* repository, git_index* index,
                                 const git_diff_options& base_options,
                                 std::vector<WorkingTreeStatusEntry>& entries) {
  SidePathList side(base_options, entries, true);
  git_reference* raw_head = nullptr;
  int code = git_repository_head(&raw_head, repository);
  libgit2::Reference head(raw_head);
  libgit2::Object tree;
  if (code == 0) {
    tree =
        VM_TRY(libgit2::acquire<libgit2::Object>(git_reference_peel, head.get(), GIT_OBJECT_TREE));
  } else if (code != GIT_EUNBORNBRANCH && code != GIT_ENOTFOUND) {
    return refuse_with_library_error();
  }
  libgit2::Diff diff = VM_TRY(libgit2::acquire<libgit2::Diff>(
      git_diff_tree_to_index, repository, reinterpret_cast<git_tree*>(tree.get()), index,
      side.options()));
  return apply_diff_line_stats(diff.get(), entries, true);
}

// A refusal by the repository's settings, attributes files or index is given again while none
// of those files has changed, without opening the repository and reading its index each poll
// (a millisecond and more on a large tree). Git answers such a repository alike either way.
constexpr std::size_t kKeptRefusals = 16;

StampedCache<AppError>& kept_refusals() {
  static StampedCache<AppError> cache(kKeptRefusals, kKeptRefusals);
  return cache;
}

std::optional<RepositoryStamp> refusal_stamp(const std::filesystem::path& path) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return std::nullopt;
  std::optional<RepositoryStamp> stamp = stamp_configuration(*location);
  if (!stamp) return std::nullopt;
  // The attributes files and the index; the configuration files are stamped already.
  std::vector<std::filesystem::path> files{location->git_directory / "index"};
  for (std::filesystem::path& file : diff_rule_files(*location, {}))
    if (std::ranges::none_of(stamp->files,
                             [&](const FileStamp& kept) { return kept.path == file.native(); }))
      files.push_back(std::move(file));
  add_file_stamps(*stamp, files);
  return stamp;
}

// The repository opened and its index read, or the refusal of either.
Result<std::pair<libgit2::Repository, libgit2::Index>> open_with_index(
    const std::filesystem::path& path) {
  std::optional<RepositoryStamp> stamp = refusal_stamp(path);
  if (stamp)
    if (std::shared_ptr<const AppError> kept = kept_refusals().find(path.native(), *stamp))
      return std::unexpected(*kept);
  auto opened = [&]() -> Result<std::pair<libgit2::Repository, libgit2::Index>> {
    libgit2::Repository repository = VM_TRY(open_for_status(path));
    libgit2::Index index =
        VM_TRY(libgit2::acquire<libgit2::Index>(git_repository_index, repository.get()));
    VM_TRY(check_index(index.get()));
    return std::pair{std::move(repository), std::move(index)};
  }();
  if (!opened && stamp)
    kept_refusals().store(path.native(), std::move(*stamp),
                          std::make_shared<const AppError>(opened.error()));
  return opened;
}

}  // namespace

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_libgit2(
    const std::filesystem::path& repository_path,
    const std::optional<std::filesystem::path>& worktree_root) {
  auto [repository, index] = VM_TRY(open_with_index(repository_path));
  std::vector<WorkingTreeStatusEntry> entries = VM_TRY(read_status_list(repository.get()));
  VM_TRY(check_changed_attributes(entries, git_repository_workdir(repository.get())));

  bool any_staged = false;
  bool any_unstaged = false;
  for (const WorkingTreeStatusEntry& entry : entries) {
    any_staged |= entry.staged;
    any_unstaged |= entry.unstaged;
  }
  git_diff_options options;
  git_diff_init_options(&options, GIT_DIFF_OPTIONS_VERSION);
  options.flags |= GIT_DIFF_INDENT_HEURISTIC;
  if (any_staged) VM_TRY(apply_staged_counts(repository.get(), index.get(), options, entries));
  if (any_unstaged) {
    SidePathList side(options, entries, false);
    libgit2::Diff diff = VM_TRY(libgit2::acquire<libgit2::Diff>(
        git_diff_index_to_workdir, repository.get(), index.get(), side.options()));
    VM_TRY(apply_diff_line_stats(diff.get(), entries, false));
  }
  for (WorkingTreeStatusEntry& entry : entries) {
    if (!entry.untracked) continue;
    entry.unstaged_additions =
        worktree_root ? count_untracked_file_lines(*worktree_root / entry.path) : std::nullopt;
    entry.unstaged_deletions = 0;
  }
  return entries;
}

void clear_kept_status_refusals() { kept_refusals().clear(); }

}  // namespace vellumark
