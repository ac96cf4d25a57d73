/*
 * Plans the deletion of a local branch and carries it out. Planning only reads: it finds the tip,
 * the worktree that holds the branch, the checkout to delete from and the commits HEAD lacks. The
 * caller then hands the planned tip back as the expected target, which the deletion compares with
 * the tip it reads itself. After the checks, the branch configuration is read, git deletes the
 * branch, and tip and configuration go to the undo recording, in that order.
 */
#include "branch_actions/actions/branch_deletion.h"

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_branch.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "history_actions/repository_write_lock.h"
#include "history_actions/undo_recording.h"
#include "history_actions/undo_step_runs.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

using branch_actions::refusal;

// A linked worktree has its own git directory inside the common one, so the two paths differ
// there; in the main worktree they are the same folder.
bool is_main_worktree(const RepositorySnapshot& snapshot) {
  return same_path(snapshot.git_directory, snapshot.git_common_directory);
}

// Only a head on the branch counts. A detached HEAD at the branch's tip does not make the branch
// current.
bool is_current(const RepositorySnapshot& snapshot, const std::string& branch) {
  const auto* head = std::get_if<BranchHead>(&snapshot.head);
  return head != nullptr && head->name == branch;
}

}  // namespace

// The comparison is on text alone and never touches the disk: "/a/b/../c" equals "/a/c", but a
// symbolic link and its destination count as different.
bool same_path(const std::filesystem::path& left, const std::filesystem::path& right) {
  return left.lexically_normal() == right.lexically_normal();
}

Result<BranchDeletionPlan> plan_branch_deletion_work(const std::filesystem::path& path,
                                                     const std::string& branch) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  BranchDeletionPlan plan;
  plan.branch = branch;
  plan.target = VM_TRY(branch_actions::resolve_local_branch(repository, branch));
  plan.current = is_current(snapshot, branch);
  std::vector<WorktreeListEntry> worktrees = VM_TRY(read_worktree_list(repository));
  auto holder = std::find_if(worktrees.begin(), worktrees.end(),
                             [&](const auto& entry) { return entry.branch == branch; });
  if (holder != worktrees.end()) {
    RepositorySnapshot held = VM_TRY(inspect_repository_retrying(holder->path));
    // Git cannot remove the main worktree, so a branch held there cannot be deleted together with
    // its folder.
    if (is_main_worktree(held) && !plan.current) {
      return std::unexpected(refusal(fmt::format(
          "branch `{}` is checked out in the main worktree {}; switch branches there before "
          "deleting it",
          branch, holder->path)));
    }
    // The worktree is left out of the plan when the branch is checked out in the main worktree the
    // plan was asked from. Asked from a linked worktree /w that holds the branch, the plan names
    // /w.
    if (!(plan.current && is_main_worktree(snapshot) && same_path(holder->path, repository))) {
      plan.worktree = *holder;
    }
  }
  plan.deletion_path = snapshot.path;
  // A deletion cannot run from the folder that goes away with the branch. With the branch in /w
  // and another usable checkout in /r, the deletion path becomes /r.
  if (plan.current && plan.worktree) {
    auto other = std::find_if(worktrees.begin(), worktrees.end(), [&](const auto& entry) {
      return !same_path(entry.path, repository) && !entry.bare && !entry.stale;
    });
    if (other == worktrees.end()) {
      return std::unexpected(
          refusal("open another checkout before deleting this branch and worktree"));
    }
    plan.deletion_path = other->path;
  }
  if (plan.worktree && !plan.worktree->stale) {
    // "worktree remove" deletes ignored files with the folder, without asking.
    GitOutput ignored = VM_TRY(run_git_read(ignored_files_run(plan.worktree->path, true)));
    for (std::string_view file : nul_records(ignored.stdout_bytes)) {
      plan.ignored_worktree_files.emplace_back(file);
    }
  }
  // HEAD is read in the checkout the deletion will run from. In the branch's own worktree HEAD is
  // the branch tip, so the branch would look merged with 0 unique commits whatever it holds.
  auto head = VM_TRY(branch_actions::resolve_optional_revision(plan.deletion_path, "HEAD"));
  if (!head) {
    plan.unique_commits = VM_TRY(branch_actions::count_commits_in_range(repository, plan.target));
  } else {
    plan.merged_into_head =
        VM_TRY(branch_actions::is_branch_ancestor(repository, plan.target, *head));
    // The range counts commits reachable from the branch but not from HEAD: two commits that HEAD
    // lacks give 2, a merged branch gives 0.
    plan.unique_commits =
        VM_TRY(branch_actions::count_commits_in_range(repository, *head + ".." + plan.target));
  }
  return plan;
}

Result<RepositorySnapshot> delete_branch_work(const std::filesystem::path& path,
                                              const std::string& branch,
                                              const std::string& expected_target, bool force) {
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(path));
  return run_branch_deletion(path, branch, expected_target, force);
}

// Takes no lock itself, so that it can run inside a larger action; the caller must already hold
// the write lock, as delete_branch_work does.
Result<RepositorySnapshot> run_branch_deletion(const std::filesystem::path& path,
                                               const std::string& branch,
                                               const std::string& expected_target, bool force) {
  RepositorySnapshot snapshot = VM_TRY(branch_actions::ensure_branch_switch_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  VM_TRY(branch_actions::check_branch_name(repository, branch));
  // Applies with force too, as does the comparison with the expected tip below.
  if (is_current(snapshot, branch)) {
    return std::unexpected(
        refusal(fmt::format("cannot delete the currently checked out branch `{}`", branch)));
  }
  std::string target = VM_TRY(branch_actions::resolve_local_branch(repository, branch));
  if (target != expected_target) {
    return std::unexpected(AppError::stale(
        fmt::format("branch `{}` changed; review the delete action again", branch)));
  }
  // The git arguments are the same with and without force, so this block is the whole difference
  // between the two. A repository without a HEAD commit has nothing to compare with and is
  // refused.
  if (!force) {
    auto head = VM_TRY(branch_actions::resolve_optional_revision(repository, "HEAD"));
    if (!head)
      return std::unexpected(refusal("cannot verify branch deletion without a HEAD commit"));
    if (!VM_TRY(branch_actions::is_branch_ancestor(repository, target, *head))) {
      return std::unexpected(
          refusal(fmt::format("branch `{}` contains commits not merged into HEAD", branch)));
    }
  }
  // Git drops the branch's configuration with it; undo puts both back.
  std::optional<BranchConfig> config = VM_TRY(read_branch_config(repository, branch));
  VM_TRY(branch_actions::run_logged_git_text(repository, branch_delete_arguments(branch)));
  record_branch_deletion_action(repository, branch, target, std::move(config));
  return inspect_repository_retrying(repository);
}

}  // namespace vellumark
