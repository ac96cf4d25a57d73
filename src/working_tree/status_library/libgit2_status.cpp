/*
 * Reads a repository's status in process through libgit2 and refuses, with a reason, the cases
 * where the library could answer differently from git. A read opens the repository under checks of
 * its settings, object format and attributes files, goes through the index, lists the status, and
 * then checks the folders of the changed paths. The answer holds entries and records in step,
 * tracked files first. Refusals of the first two steps are kept in the cache under a stamp of the
 * files they rest on; those met later are worked out again at the next read.
 */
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
#include "libgit2/objects.h"
#include "libgit2/repository_checks.h"
#include "repository/configuration_stamp.h"
#include "repository/repository_stamp.h"
#include "text/utf8.h"
#include "working_tree/line_counts.h"
#include "working_tree/status_read_caches.h"

namespace vellumark {
namespace {

using libgit2::refuse;
using libgit2::refuse_with_library_error;

constexpr std::string_view kCustomAttributes = "Custom attributes require CLI";

// Settings that change what status or its diffs report.
std::optional<std::string> status_setting_refusal(std::string_view name, const char*) {
  // The lookup is exact, so the names must stay in lower case. The value is not looked at:
  // status.renames written out with git's own default is refused like any other value.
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

// Stops at the first entry that calls for git. A pass without refusal costs one look at each entry
// and is made again at the next read, as open_with_index keeps refusals alone.
Result<void> check_index(git_index* index) {
  if (git_index_has_conflicts(index)) return refuse("Conflict status requires CLI");
  std::size_t count = git_index_entrycount(index);
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(index, i);
    // Compared by the last component, so src/.gitattributes counts as much as one at the top.
    if (libgit2::last_path_component(entry->path) == ".gitattributes")
      return refuse("Indexed attributes require CLI");
    // A commit as the mode marks a submodule. The extended flags are intent-to-add and
    // skip-worktree.
    if (entry->mode == GIT_FILEMODE_COMMIT ||
        (entry->flags_extended & GIT_INDEX_ENTRY_EXTENDED_FLAGS))
      return refuse("Submodules or extended index entries require CLI");
  }
  return {};
}

// The first bit that matches decides. Renames have no letter here because read_status_list refuses
// them before it asks.
char index_letter(unsigned int status) {
  if (status & GIT_STATUS_INDEX_NEW) return 'A';
  if (status & GIT_STATUS_INDEX_DELETED) return 'D';
  if (status & GIT_STATUS_INDEX_TYPECHANGE) return 'T';
  if (status & GIT_STATUS_INDEX_MODIFIED) return 'M';
  return '.';
}

// A new file needs no letter, since read_status_list handles untracked files before it asks. A
// staged edit of a file then deleted on disk gives 'M' above and 'D' here, so "MD".
char worktree_letter(unsigned int status) {
  if (status & GIT_STATUS_WT_DELETED) return 'D';
  if (status & GIT_STATUS_WT_TYPECHANGE) return 'T';
  if (status & GIT_STATUS_WT_MODIFIED) return 'M';
  return '.';
}

// The record git's v2 status prints for a tracked entry: its letters and the objects of the
// path in HEAD and in the index, by which its line counts are kept.
StatusRecord tracked_record(const git_status_entry* entry, std::string path, std::string_view xy) {
  StatusRecord record;
  record.xy = std::string(xy);
  record.submodule = "N...";
  record.path = std::move(path);
  const git_diff_delta* staged = entry->head_to_index;
  // One of the two is set, since read_status_list refuses an entry that gives no path; that is why
  // this one may be read when there is no staged change.
  const git_diff_delta* unstaged = entry->index_to_workdir;
  // Without a staged change the index holds what HEAD holds.
  const git_oid& index_id = staged ? staged->new_file.id : unstaged->old_file.id;
  // For a newly added file libgit2 leaves the id of the absent old side all zeros, which is also
  // what git's v2 status prints for HEAD. With an unstaged change alone both objects come out the
  // same.
  record.head_object = libgit2::object_id_text(staged ? staged->old_file.id : index_id);
  record.index_object = libgit2::object_id_text(index_id);
  return record;
}

Result<StatusRead> read_status_list(git_repository* repository) {
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  // Renames are looked for so that they arrive flagged and can be refused below, rather than pass
  // as a deletion and an addition; unreadable files are listed to be refused too. NO_REFRESH keeps
  // libgit2 from reloading the index, so the list is made from the one check_index went through.
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                  GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX | GIT_STATUS_OPT_SORT_CASE_SENSITIVELY |
                  GIT_STATUS_OPT_NO_REFRESH | GIT_STATUS_OPT_INCLUDE_UNREADABLE;
  libgit2::StatusList list =
      VM_TRY(libgit2::acquire<libgit2::StatusList>(git_status_list_new, repository, &options));
  // Kept apart because the library lists both kinds together, while the answer puts untracked
  // files last.
  StatusRead tracked;
  StatusRead untracked;
  std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* entry = git_status_byindex(list.get(), i);
    unsigned int status = entry->status;
    // Either side would give the same path, as renames are refused further down.
    const git_diff_delta* delta =
        entry->index_to_workdir ? entry->index_to_workdir : entry->head_to_index;
    const char* raw_path =
        delta ? (delta->new_file.path ? delta->new_file.path : delta->old_file.path) : nullptr;
    if (!raw_path) return refuse("Missing status path");
    std::string path = raw_path;
    if (status & GIT_STATUS_WT_NEW) {
      // A file removed from the index but still on disk has INDEX_DELETED and WT_NEW in one entry,
      // where git prints two lines, one for the deletion and one for the untracked file.
      if (status != GIT_STATUS_WT_NEW)
        return refuse("Combined tracked/untracked status requires CLI");
      if (!text::is_valid_utf8(path)) return refuse("Non-UTF-8 status path");
      // Takes its copy of the path before the entry below moves it away.
      untracked.records.push_back(untracked_status_record(path));
      WorkingTreeStatusEntry untracked_entry;
      untracked_entry.path = std::move(path);
      untracked_entry.untracked = true;
      untracked.entries.push_back(std::move(untracked_entry));
      continue;
    }
    // Tested before the letters are made: the letter functions ignore these flags and would report
    // such a file by its other bits alone.
    if (status & (GIT_STATUS_CONFLICTED | GIT_STATUS_WT_UNREADABLE | GIT_STATUS_WT_RENAMED |
                  GIT_STATUS_INDEX_RENAMED))
      return refuse("Rename/conflict status requires CLI");
    // Two characters without a closing null, so the length 2 has to go with them below.
    char xy[2] = {index_letter(status), worktree_letter(status)};
    // Reached by flags that neither letter function knows, such as that of an ignored file.
    if (xy[0] == '.' && xy[1] == '.') return refuse("Unsupported status flags");
    if (!text::is_valid_utf8(path)) return refuse("Non-UTF-8 status path");
    tracked.records.push_back(tracked_record(entry, path, std::string_view(xy, 2)));
    tracked.entries.push_back(build_tracked_status_entry(std::move(path), std::nullopt,
                                                         std::string_view(xy, 2), "N...", false));
  }
  // Both vectors grow in the same step, so that entries[i] and records[i] go on naming the same
  // path.
  for (std::size_t i = 0; i < untracked.entries.size(); ++i) {
    tracked.entries.push_back(std::move(untracked.entries[i]));
    tracked.records.push_back(std::move(untracked.records[i]));
  }
  return tracked;
}

// Looks on disk for attributes files in the folders of the changed paths, which are known once the
// status is listed. Without a working tree (a null workdir) just the names of the paths are
// checked.
Result<void> check_changed_attributes(const std::vector<WorkingTreeStatusEntry>& entries,
                                      const char* workdir) {
  // Shared by the whole loop, so that folders many changed files have in common need not be looked
  // up for each of them.
  std::set<std::string, std::less<>> checked;
  for (const WorkingTreeStatusEntry& entry : entries) {
    // Catches an untracked .gitattributes, which is not in the index, and a deleted one, which is
    // no longer on disk.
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

// A refusal by the repository's settings, attributes files or index is given again while none
// of those files has changed, without opening the repository and reading its index each poll
// (a millisecond and more on a large tree). Git answers such a repository alike either way.
// Kept in the entry of the caches by the path read.
struct KeptStatusRefusals {
  // Tied to the bound of KeptByReadPath, so that raising it there makes room for as many refusals
  // here.
  static constexpr std::size_t kKept = KeptByReadPath<AppError>::kPaths;
  StampedCache<AppError> refusals{kKept, kKept};
};

// None where the repository cannot be located or its configuration cannot be stamped;
// open_with_index then neither looks up a refusal nor keeps one.
std::optional<RepositoryStamp> refusal_stamp(const std::filesystem::path& path) {
  std::optional<RepositoryLocation> location = locate_repository(path);
  if (!location) return std::nullopt;
  std::optional<RepositoryStamp> stamp = stamp_configuration(*location);
  if (!stamp) return std::nullopt;
  // The attributes files and the index; the configuration files are stamped already.
  std::vector<std::filesystem::path> files{location->git_directory / "index"};
  // Files the configuration stamp already holds are left out, so that they are not stamped twice.
  for (std::filesystem::path& file : diff_rule_files(*location, {}))
    if (std::ranges::none_of(stamp->files,
                             [&](const FileStamp& kept) { return kept.path == file.native(); }))
      files.push_back(std::move(file));
  add_file_stamps(*stamp, files);
  return stamp;
}

// The repository opened and its index read, or the refusal of either.
Result<std::pair<libgit2::Repository, libgit2::Index>> open_with_index(
    const std::filesystem::path& path, RepositoryCache& cache) {
  std::shared_ptr<KeptStatusRefusals> kept_refusals = cache.get<KeptStatusRefusals>();
  // Taken before the repository is opened. If a file changes during the checks, the refusal is
  // kept under the older stamp and no longer matches at the next read; a stamp taken afterwards
  // would tie an outdated refusal to the new files.
  std::optional<RepositoryStamp> stamp = refusal_stamp(path);
  if (stamp)
    if (std::shared_ptr<const AppError> kept = kept_refusals->refusals.find(path.native(), *stamp))
      return std::unexpected(*kept);
  // A lambda, so that VM_TRY returns from it and not from the function: a refusal by one of the
  // steps inside still reaches the store below.
  auto opened = [&]() -> Result<std::pair<libgit2::Repository, libgit2::Index>> {
    libgit2::Repository repository = VM_TRY(open_for_status(path));
    libgit2::Index index =
        VM_TRY(libgit2::acquire<libgit2::Index>(git_repository_index, repository.get()));
    VM_TRY(check_index(index.get()));
    return std::pair{std::move(repository), std::move(index)};
  }();
  // An opened repository is not kept, as its handles go to the caller. Without a stamp nothing
  // could tell when a refusal is out of date, so it is not kept either.
  if (!opened && stamp)
    kept_refusals->refusals.store(path.native(), std::move(*stamp),
                                  std::make_shared<const AppError>(opened.error()));
  return opened;
}

}  // namespace

Result<StatusRead> read_status_records_with_libgit2(const std::filesystem::path& repository_path,
                                                    RepositoryCache& cache) {
  auto [repository, index] = VM_TRY(open_with_index(repository_path, cache));
  StatusRead read = VM_TRY(read_status_list(repository.get()));
  VM_TRY(check_changed_attributes(read.entries, git_repository_workdir(repository.get())));
  return read;
}

Result<std::vector<WorkingTreeStatusEntry>> read_status_with_libgit2(
    const std::filesystem::path& repository_path, RepositoryCache& cache,
    const std::optional<std::filesystem::path>& worktree_root) {
  // The callback ignores its argument, since the library lists tracked and untracked files in one
  // pass.
  return read_status_with_kept_counts(
      repository_path, cache, worktree_root, [&](const UntrackedListed&) {
        return read_status_records_with_libgit2(repository_path, cache);
      });
}

}  // namespace vellumark
