/*
 * Checks a request for a new linked worktree, has git add it and opens the result. Values are
 * checked first as text and then against the repository. A remote's branch is fetched next, and
 * only after that is the form of `worktree add` chosen, since it depends on whether the branch
 * exists locally. The last steps record the new branch's source and open the folder by its
 * canonical path.
 */
#include "working_tree/worktrees/worktree_creation.h"

#include <system_error>

#include "branch_actions/branch_helpers.h"
#include "errors/visible_names.h"
#include "git_command/verbs/git_fetch.h"
#include "git_command/verbs/git_worktree.h"
#include "repository/inspect_repository.h"
#include "repository/worktree_helpers.h"
#include "text/unicode_space.h"
#include "text/utf8.h"
#include "working_tree/worktrees/option_like_values.h"
#include "working_tree/worktrees/recorded_change.h"
#include "working_tree/worktrees/worktree_destination.h"

namespace vellumark {
namespace {

namespace fs = std::filesystem;

// The dash is looked for after trimming, in the text that is returned: " -f" becomes "-f" and is
// refused.
Result<std::string> required_branch_name(std::string_view text, std::string_view label) {
  std::string trimmed(trim_unicode_space(text::to_utf8_lossy(text)));
  if (trimmed.empty()) return std::unexpected(AppError::refused("enter a branch name"));
  VM_TRY(refuse_option_like(label, trimmed));
  return trimmed;
}

// A relative ".git" with the repository at /srv/app gives /srv/app/.git; an absolute directory is
// kept.
fs::path absolute_in(const fs::path& repository, const std::string& directory) {
  fs::path path(directory);
  return path.is_absolute() ? path : repository / path;
}

}  // namespace

Result<OpenedRepositoryState> create_linked_worktree(RepositorySettingsStore& store,
                                                     const WorktreeCreation& creation,
                                                     const TrackedRunTiming& timing) {
  fs::path destination =
      VM_TRY(resolve_worktree_destination(creation.parent, creation.directory_name));
  VM_TRY(require_visible_name(creation.directory_name, "the worktree folder name"));
  std::string branch = VM_TRY(required_branch_name(creation.branch, "branch"));
  std::optional<std::string> new_branch;
  if (creation.new_branch) {
    new_branch = VM_TRY(required_branch_name(*creation.new_branch, "new branch"));
    VM_TRY(require_visible_name(*new_branch, "the new branch name"));
  }
  std::optional<std::string> remote;
  if (creation.remote) {
    remote = VM_TRY(validate_remote_name(*creation.remote));
    VM_TRY(refuse_option_like("remote", *remote));
  }
  const fs::path repository(creation.repository);

  // What needs git to judge, still before anything changes.
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  // A git directory may have a name other than ".git", so the name checks made on the destination
  // cannot replace this one.
  VM_TRY(ensure_outside_git_directories(destination,
                                        absolute_in(snapshot.path, snapshot.git_directory),
                                        absolute_in(snapshot.path, snapshot.git_common_directory)));
  if (new_branch) VM_TRY(branch_actions::check_branch_name(repository, *new_branch));
  if (remote) {
    VM_TRY(branch_actions::ensure_remote_configured(snapshot, *remote));
    // The remote's branch becomes part of a refspec.
    VM_TRY(branch_actions::check_branch_name(repository, branch));
    // Comes before the add, whose start point may be the ref this updates. A later failure does
    // not undo the fetch.
    VM_TRY(run_tracked_git_operation(repository, fetch_branch_progress_arguments(*remote, branch),
                                     false, timing));
  }
  const bool local_exists = VM_TRY(local_branch_exists(repository, branch));

  const std::string destination_text = text::to_utf8_lossy(destination.native());
  const std::string upstream = remote ? *remote + "/" + branch : std::string();
  GitArguments add;
  // With remote "origin" and branch "topic", a new branch starts at origin/topic; without one, a
  // missing local "topic" is created from origin/topic. If "topic" exists locally, the last case
  // checks it out as it stands, not moved to the fetched commit.
  if (remote && new_branch) {
    add = worktree_add_arguments(destination_text, upstream, WorktreeAddBranch{*new_branch, false});
  } else if (remote && !local_exists) {
    add = worktree_add_arguments(destination_text, upstream, WorktreeAddBranch{branch, true});
  } else if (new_branch) {
    add = worktree_add_arguments(destination_text, branch, WorktreeAddBranch{*new_branch, false});
  } else {
    add = worktree_add_arguments(destination_text, branch, std::nullopt);
  }
  VM_TRY(run_recorded_change(repository, add));

  // A source is recorded only when `branch` names a local branch; a tag or commit as the start
  // point records none.
  if (new_branch && local_exists) {
    auto written = write_branch_source_config(repository, *new_branch, branch);
    if (!written) {
      return std::unexpected(AppError::git_failed(
          "the worktree was created at " + destination_text +
          ", but its source branch could not be recorded: " + written.error().payload()));
    }
  }
  std::error_code error;
  // Resolved only now, because canonical needs the folder to exist.
  fs::path canonical = fs::canonical(destination, error);
  if (error) return std::unexpected(AppError::git_failed(error.message()));
  return open_repository_at(store, canonical.string());
}

}  // namespace vellumark
