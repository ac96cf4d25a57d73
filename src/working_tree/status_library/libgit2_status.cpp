#include "working_tree/status_library/libgit2_status.h"

#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "repository/libgit2_handles.h"
#include "repository/read_backend.h"
#include "text/utf8.h"
#include "working_tree/line_counts.h"

namespace vellumark {
namespace {

using Index = std::unique_ptr<git_index, libgit2::HandleDeleter<git_index, git_index_free>>;
using StatusList =
    std::unique_ptr<git_status_list, libgit2::HandleDeleter<git_status_list, git_status_list_free>>;
using ConfigIterator =
    std::unique_ptr<git_config_iterator,
                    libgit2::HandleDeleter<git_config_iterator, git_config_iterator_free>>;
using Object = std::unique_ptr<git_object, libgit2::HandleDeleter<git_object, git_object_free>>;
using Diff = std::unique_ptr<git_diff, libgit2::HandleDeleter<git_diff, git_diff_free>>;
using Patch = std::unique_ptr<git_patch, libgit2::HandleDeleter<git_patch, git_patch_free>>;

AppError refusal(std::string_view reason) { return AppError::git_failed(std::string(reason)); }

AppError library_refusal() {
  const git_error* error = git_error_last();
  return refusal(error && error->message ? error->message : "libgit2 error");
}

Result<void> check_configuration(git_repository* repository) {
  git_config* raw_config = nullptr;
  if (git_repository_config(&raw_config, repository) != 0)
    return std::unexpected(library_refusal());
  libgit2::Config config(raw_config);
  git_config_iterator* raw_iterator = nullptr;
  if (git_config_iterator_new(&raw_iterator, config.get()) != 0)
    return std::unexpected(library_refusal());
  ConfigIterator iterator(raw_iterator);
  static const std::set<std::string_view> kRefusedNames = {
      "status.renames",          "core.attributesfile",   "core.sparsecheckout",
      "core.sparsecheckoutcone", "core.bigfilethreshold", "extensions.worktreeconfig"};
  for (;;) {
    git_config_entry* entry = nullptr;
    int code = git_config_next(&entry, iterator.get());
    if (code == GIT_ITEROVER) break;
    if (code != 0) return std::unexpected(library_refusal());
    std::string_view name = entry->name;
    if (!text::is_valid_utf8(name)) return std::unexpected(refusal("Non-UTF-8 configuration name"));
    // A bare "diff.*" key changes every diff; a driver's "diff.<name>.*" keys do not.
    bool plain_diff_key = name.starts_with("diff.") && name.find('.', 5) == std::string_view::npos;
    if (plain_diff_key || kRefusedNames.contains(name))
      return std::unexpected(refusal("Custom status/diff configuration requires CLI"));
  }
  libgit2::Buffer format;
  int code = git_config_get_string_buf(format.get(), config.get(), "extensions.objectformat");
  if (code == 0 && std::string_view(format.text()) != "sha1")
    return std::unexpected(refusal("Unsupported object format"));
  if (code != 0 && code != GIT_ENOTFOUND) return std::unexpected(library_refusal());
  return {};
}

Result<void> check_attribute_files(git_repository* repository) {
  const char* git_dir = git_repository_path(repository);
  const char* common_dir = git_repository_commondir(repository);
  if ((git_dir && owned_path_exists(std::filesystem::path(git_dir) / "info/attributes")) ||
      (common_dir && owned_path_exists(std::filesystem::path(common_dir) / "info/attributes")) ||
      owned_path_exists("/etc/gitattributes"))
    return std::unexpected(refusal("Custom attributes require CLI"));
  git_reference_iterator* raw_iterator = nullptr;
  if (git_reference_iterator_glob_new(&raw_iterator, repository, "refs/replace/*") != 0)
    return std::unexpected(library_refusal());
  libgit2::ReferenceIterator iterator(raw_iterator);
  git_reference* raw_reference = nullptr;
  int code = git_reference_next(&raw_reference, iterator.get());
  libgit2::Reference reference(raw_reference);
  if (code != GIT_ITEROVER) return std::unexpected(refusal("Replacement objects require CLI"));
  if (auto config_home = xdg_config_home();
      config_home && owned_path_exists(*config_home / "git/attributes"))
    return std::unexpected(refusal("Global attributes require CLI"));
  return {};
}

Result<void> check_index(git_index* index) {
  if (git_index_has_conflicts(index))
    return std::unexpected(refusal("Conflict status requires CLI"));
  std::size_t count = git_index_entrycount(index);
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index, i);
    std::string_view path = entry->path;
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == ".gitattributes") return std::unexpected(refusal("Indexed attributes require CLI"));
    if (entry->mode == GIT_FILEMODE_COMMIT ||
        (entry->flags_extended & GIT_INDEX_ENTRY_EXTENDED_FLAGS))
      return std::unexpected(refusal("Submodules or extended index entries require CLI"));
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
  git_status_list* raw_list = nullptr;
  if (git_status_list_new(&raw_list, repository, &options) != 0)
    return std::unexpected(library_refusal());
  StatusList list(raw_list);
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
    if (!raw_path) return std::unexpected(refusal("Missing status path"));
    std::string path = raw_path;
    if (status & GIT_STATUS_WT_NEW) {
      if (status != GIT_STATUS_WT_NEW)
        return std::unexpected(refusal("Combined tracked/untracked status requires CLI"));
      if (!text::is_valid_utf8(path)) return std::unexpected(refusal("Non-UTF-8 status path"));
      WorkingTreeStatusEntry untracked_entry;
      untracked_entry.path = std::move(path);
      untracked_entry.untracked = true;
      untracked.push_back(std::move(untracked_entry));
      continue;
    }
    if (status & (GIT_STATUS_CONFLICTED | GIT_STATUS_WT_UNREADABLE | GIT_STATUS_WT_RENAMED |
                  GIT_STATUS_INDEX_RENAMED))
      return std::unexpected(refusal("Rename/conflict status requires CLI"));
    char xy[2] = {index_letter(status), worktree_letter(status)};
    if (xy[0] == '.' && xy[1] == '.') return std::unexpected(refusal("Unsupported status flags"));
    if (!text::is_valid_utf8(path)) return std::unexpected(refusal("Non-UTF-8 status path"));
    tracked.push_back(build_tracked_status_entry(std::move(path), std::nullopt,
                                                 std::string_view(xy, 2), "N...", false));
  }
  for (WorkingTreeStatusEntry& entry : untracked) tracked.push_back(std::move(entry));
  return tracked;
}

Result<void> check_changed_attributes(const std::vector<WorkingTreeStatusEntry>& entries,
                                      const char* workdir) {
  std::set<std::string> checked;
  for (const WorkingTreeStatusEntry& entry : entries) {
    std::string_view path = entry.path;
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == ".gitattributes") return std::unexpected(refusal("Changed attributes require CLI"));
    std::string folder = slash == std::string_view::npos ? "" : std::string(path.substr(0, slash));
    for (;;) {
      if (!checked.insert(folder).second) break;
      if (workdir && owned_path_exists(std::filesystem::path(workdir) / folder / ".gitattributes"))
        return std::unexpected(refusal("Custom attributes require CLI"));
      if (folder.empty()) break;
      std::size_t up = folder.rfind('/');
      folder = up == std::string::npos ? "" : folder.substr(0, up);
    }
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
      return std::unexpected(refusal("Submodule diff requires CLI"));
    if (!delta->new_file.path) return std::unexpected(refusal("Missing diff path"));
    std::string path = delta->new_file.path;
    if (!text::is_valid_utf8(path)) return std::unexpected(refusal("Non-UTF-8 diff path"));
    if (needs_numstat_quoting(path))
      return std::unexpected(refusal("Quoted numstat paths require CLI"));
    git_patch* raw_patch = nullptr;
    if (git_patch_from_diff(&raw_patch, diff, i) != 0) return std::unexpected(library_refusal());
    Patch patch(raw_patch);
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
        return std::unexpected(library_refusal());
      constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
      if (additions > kMax || deletions > kMax)
        return std::unexpected(refusal("number too large to fit in target type"));
      counts.additions = static_cast<std::uint32_t>(additions);
      counts.deletions = static_cast<std::uint32_t>(deletions);
    }
    auto [found, inserted] = recorded.try_emplace(path, counts);
    if (inserted) continue;
    // A type change arrives as a deletion and an addition of the same path.
    PathCounts& earlier = found->second;
    if (earlier.binary || counts.binary)
      return std::unexpected(refusal("Binary type changes require CLI"));
    std::uint64_t added = std::uint64_t{*earlier.additions} + *counts.additions;
    std::uint64_t deleted = std::uint64_t{*earlier.deletions} + *counts.deletions;
    if (added > std::numeric_limits<std::uint32_t>::max() ||
        deleted > std::numeric_limits<std::uint32_t>::max())
      return std::unexpected(refusal("Line count overflow"));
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
  Object tree;
  if (code == 0) {
    git_object* raw_tree = nullptr;
    if (git_reference_peel(&raw_tree, head.get(), GIT_OBJECT_TREE) != 0)
      return std::unexpected(library_refusal());
    tree.reset(raw_tree);
  } else if (code != GIT_EUNBORNBRANCH && code != GIT_ENOTFOUND) {
    return std::unexpected(library_refusal());
  }
  git_diff* raw_diff = nullptr;
  if (git_diff_tree_to_index(&raw_diff, repository, reinterpret_cast<git_tree*>(tree.get()), index,
                             side.options()) != 0)
    return std::unexpected(library_refusal());
  Diff diff(raw_diff);
  return apply_diff_line_stats(diff.get(), entries, true);
}

}  // namespace

std::optional<std::filesystem::path> xdg_config_home() {
  if (const char* value = std::getenv("XDG_CONFIG_HOME")) return std::filesystem::path(value);
  if (const char* home = std::getenv("HOME")) return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

bool owned_path_exists(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_libgit2(
    const std::filesystem::path& repository_path,
    const std::optional<std::filesystem::path>& worktree_root) {
  if (auto reason = libgit2_read_blocker()) return std::unexpected(refusal(*reason));
  libgit2::ensure_initialized();
  git_repository* raw_repository = nullptr;
  if (git_repository_open_ext(&raw_repository, repository_path.c_str(), 0, nullptr) != 0)
    return std::unexpected(library_refusal());
  libgit2::Repository repository(raw_repository);
  VM_TRY(check_configuration(repository.get()));
  VM_TRY(check_attribute_files(repository.get()));
  git_index* raw_index = nullptr;
  if (git_repository_index(&raw_index, repository.get()) != 0)
    return std::unexpected(library_refusal());
  Index index(raw_index);
  VM_TRY(check_index(index.get()));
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
    git_diff* raw_diff = nullptr;
    if (git_diff_index_to_workdir(&raw_diff, repository.get(), index.get(), side.options()) != 0)
      return std::unexpected(library_refusal());
    Diff diff(raw_diff);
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

}  // namespace vellumark
