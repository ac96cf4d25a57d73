/*
 * Counts the lines each commit adds and deletes by diffing its tree against its parent's tree in
 * libgit2. The repository's settings and attribute files are checked once, before any commit is
 * read. Then each commit with fewer than two parents is diffed, its changed paths are checked for
 * attribute files and type changes, and only after that are its lines counted. A refusal at any of
 * these steps ends the whole call, so no partial page comes back. One folder cache serves the
 * call, and the trees it looks into are replaced at each diffed commit.
 */
#include "history/library/history_totals_library.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <git2.h>

#include "history/library/history_read_candidate.h"
#include "history/library/page_totals_counter.h"
#include "libgit2/attribute_files.h"
#include "libgit2/objects.h"
#include "libgit2/repository_checks.h"

namespace vellumark {
namespace {

using libgit2::looks_binary_to_git;
using libgit2::refuse;
using libgit2::refuse_with_library_error;

constexpr std::string_view kCustomAttributes = "Custom attributes require CLI history totals";
constexpr std::string_view kIndexedAttributes = "Indexed attributes require CLI history totals";
constexpr std::string_view kTypeChanges = "Type changes/gitlinks require CLI history totals";
constexpr std::string_view kMissingPath = "Missing history diff path";
constexpr std::string_view kTreeAttributes = "Tree attributes require CLI history totals";
constexpr std::string_view kWorktreeAttributes = "Worktree attributes require CLI history totals";

// A key of the "diff" section itself (not of a named driver) or one of the settings that
// change what git treats as text.
std::optional<std::string> library_totals_setting_refusal(std::string_view name, const char*) {
  // The value is ignored: a setting that is merely present refuses, even one that repeats git's
  // default. Lowercase names are enough here because libgit2 hands out section and key names
  // normalised.
  if (name == "core.attributesfile" || name == "core.bigfilethreshold" ||
      libgit2::is_plain_diff_setting(name))
    return std::string(kCustomDiffConfiguration);
  return std::nullopt;
}

// What, beyond the candidate's own checks, could make git count lines differently.
Result<void> check_repository(git_repository* repository) {
  VM_TRY(libgit2::refuse_settings(repository, library_totals_setting_refusal));
  VM_TRY(libgit2::refuse_repository_attribute_files(repository, kCustomAttributes));
  VM_TRY(
      libgit2::refuse_user_attribute_file(libgit2::user_git_attributes_path(), kCustomAttributes));
  // git can take attributes from the index when the working tree lacks the file, so the index is
  // checked besides the files on disk.
  libgit2::Index index = VM_TRY(libgit2::acquire<libgit2::Index>(git_repository_index, repository));
  return libgit2::refuse_indexed_attributes(index.get(), kIndexedAttributes);
}

// The working tree is looked at once per folder for the whole call; the trees once per folder
// and commit.
class AttributeFolders {
 public:
  explicit AttributeFolders(git_repository* repository) {
    // A bare repository has no working directory; workdir_ then stays empty and check() looks at
    // the trees alone.
    if (const char* workdir = git_repository_workdir(repository)) workdir_ = workdir;
  }

  // Must run before the first check() of each commit. The folders seen so far are forgotten
  // because another commit's trees may hold an attributes file where the last ones had none; the
  // working tree's set stays, as that tree is the same for every commit.
  void start_commit(git_tree* commit_tree, git_tree* parent_tree) {
    commit_tree_ = commit_tree;
    parent_tree_ = parent_tree;
    seen_in_commit_.clear();
  }

  Result<void> check(std::string_view path) {
    return libgit2::climb_unvisited_folders(
        path, seen_in_commit_, [this](std::string_view folder) -> Result<void> {
          std::string attributes = libgit2::attributes_file_in(folder);
          if (libgit2::tree_has_path(commit_tree_, attributes) ||
              libgit2::tree_has_path(parent_tree_, attributes))
            return refuse(kTreeAttributes);
          // The emplace comes before the disk lookup, so a folder already looked at for an earlier
          // commit costs no second file access.
          if (workdir_ && seen_in_worktree_.emplace(folder).second &&
              libgit2::path_join_exists(*workdir_, attributes))
            return refuse(kWorktreeAttributes);
          return {};
        });
  }

 private:
  std::optional<std::filesystem::path> workdir_;
  std::set<std::string, std::less<>> seen_in_worktree_;
  std::set<std::string, std::less<>> seen_in_commit_;
  // Both trees are borrowed from the caller's loop and must outlive the checks of their commit;
  // the parent's is null for a root commit.
  git_tree* commit_tree_ = nullptr;
  git_tree* parent_tree_ = nullptr;
};

bool is_gitlink(const git_diff_file& file) { return file.mode == GIT_FILEMODE_COMMIT; }

Result<void> check_deltas(git_diff* diff, AttributeFolders& folders) {
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    // Both sides are tested because an added submodule is a gitlink only on the new side and a
    // removed one only on the old side. A gitlink names a commit, so there is no blob here to
    // count.
    if (delta->status == GIT_DELTA_TYPECHANGE || is_gitlink(delta->old_file) ||
        is_gitlink(delta->new_file))
      return refuse(kTypeChanges);
    for (const git_diff_file* file : {&delta->old_file, &delta->new_file}) {
      if (!file->path) return refuse(kMissingPath);
      VM_TRY(folders.check(file->path));
    }
  }
  return {};
}

// Lines as git counts them: line feeds, plus one for a last line without one.
std::uint64_t blob_line_count(git_blob* blob) {
  git_object_size_t size = git_blob_rawsize(blob);
  std::string_view bytes(static_cast<const char*>(git_blob_rawcontent(blob)), size);
  // The empty test also guards bytes.back() below, which needs at least one byte.
  if (bytes.empty() || looks_binary_to_git(bytes)) return 0;
  std::uint64_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  // "a\nb" has one line feed and an open last line, 1 + 1 = 2; "a\nb\n" gives 2 + 0 = 2.
  return lines + (bytes.back() != '\n');
}

struct LineTotals {
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
};

// Expects a diff that check_deltas has passed: with gitlinks refused there, the id of an added or
// deleted side can be looked up as a blob.
Result<LineTotals> count_deltas(git_repository* repository, git_diff* diff) {
  LineTotals totals;
  std::size_t count = git_diff_num_deltas(diff);
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    bool added = delta->status == GIT_DELTA_ADDED;
    bool deleted = delta->status == GIT_DELTA_DELETED;
    if (added || deleted) {
      const git_diff_file& side = added ? delta->new_file : delta->old_file;
      libgit2::Blob blob =
          VM_TRY(libgit2::acquire<libgit2::Blob>(git_blob_lookup, repository, &side.id));
      // With only one side present, every line of it is an addition or a deletion, so no patch is
      // needed. A larger blob falls through to the patch below.
      if (git_blob_rawsize(blob.get()) <= kDirectCountBytes) {
        (added ? totals.additions : totals.deletions) += blob_line_count(blob.get());
        continue;
      }
    }
    libgit2::Patch patch = VM_TRY(libgit2::acquire<libgit2::Patch>(git_patch_from_diff, diff, i));
    if (!patch) continue;  // binary or unchanged
    // The flag is read from the patch's own delta, since libgit2 settles binariness only when it
    // loads the contents.
    if (git_patch_get_delta(patch.get())->flags & GIT_DIFF_FLAG_BINARY) continue;
    std::size_t additions = 0;
    std::size_t deletions = 0;
    if (git_patch_line_stats(nullptr, &additions, &deletions, patch.get()) != 0)
      return refuse_with_library_error();
    totals.additions += additions;
    totals.deletions += deletions;
  }
  return totals;
}

}  // namespace

Result<std::vector<HistoryTotalsEntry>> libgit2_history_totals(
    HistoryReadCandidate& candidate, std::span<const HistoryCommit> commits) {
  git_repository* repository = candidate.repository.get();
  VM_TRY(check_repository(repository));

  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  // Without the typechange flag libgit2 would report a file turned symbolic link as a deletion
  // plus an addition, and the status test in check_deltas would never see it.
  options.flags |= GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INDENT_HEURISTIC;
  AttributeFolders folders(repository);
  // On a first-parent page the next commit is usually this one's parent: its tree is kept.
  libgit2::Tree previous_parent_tree;

  std::vector<HistoryTotalsEntry> entries;
  entries.reserve(commits.size());
  for (const HistoryCommit& record : commits) {
    libgit2::Commit commit = VM_TRY(libgit2::lookup_full_commit_id(repository, record.id));
    unsigned parent_count = git_commit_parentcount(commit.get());
    if (parent_count >= 2) {
      // The zeros are placeholders; the entry is still pushed so that entry i belongs to commit i.
      entries.push_back({HistoryTotalsEntry::Kind::merge, 0, 0});
      continue;
    }
    // Stays null for a root commit, whose diff then runs against an empty tree and lists every
    // file as added.
    libgit2::Tree parent_tree;
    if (parent_count == 1) {
      parent_tree = VM_TRY(libgit2::tree_of_commit(
          VM_TRY(libgit2::acquire<libgit2::Commit>(git_commit_parent, commit.get(), 0u))));
    }
    libgit2::Tree commit_tree;
    // Compared by tree id rather than by commit, so any commit with the same tree can reuse it.
    // The id is read before the commit is moved away in the other branch.
    if (previous_parent_tree &&
        git_oid_equal(git_commit_tree_id(commit.get()), git_tree_id(previous_parent_tree.get())))
      commit_tree = std::move(previous_parent_tree);
    else
      commit_tree = VM_TRY(libgit2::tree_of_commit(std::move(commit)));

    libgit2::Diff diff = VM_TRY(libgit2::acquire<libgit2::Diff>(
        git_diff_tree_to_tree, repository, parent_tree.get(), commit_tree.get(), &options));
    folders.start_commit(commit_tree.get(), parent_tree.get());
    VM_TRY(check_deltas(diff.get(), folders));
    LineTotals totals = VM_TRY(count_deltas(repository, diff.get()));
    entries.push_back({HistoryTotalsEntry::Kind::totals, totals.additions, totals.deletions});
    // Moved only after checking and counting are done. After a root commit this leaves the kept
    // tree null, and the next commit loads its own.
    previous_parent_tree = std::move(parent_tree);
  }
  return entries;
}

}  // namespace vellumark
