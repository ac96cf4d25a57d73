/*
 * Works out what a merge would do before anything is moved. Both planners inspect the repository,
 * refuse states they cannot handle, and pin the two sides to commit ids in a MergePlan;
 * fill_merge_sides then reads the merge base, the kind and the previews from those ids. The
 * planners differ in which side receives the merge: HEAD's commit in plan_merge_work, the
 * destination branch's tip in plan_merge_into_branch_work. read_merge_base, write_merge_tree and
 * list_merge_commits are also open to other code.
 */
#include "history_actions/merge_plan.h"

#include <algorithm>
#include <set>

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_merge_tree.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_worktree.h"
#include "history_actions/history_action_git.h"
#include "history_actions/previews.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

GitRun logged(GitRun run) {
  run.logging = GitLogging::Output;
  return run;
}

// Whether the two commits merge without conflicts; the run is logged.
Result<bool> merge_has_conflicts(const std::filesystem::path& repository, const std::string& ours,
                                 const std::string& theirs) {
  // Exit code 1 is how git merge-tree reports conflicts, so it is an answer here and not an error.
  // Any other failing run becomes a git failure, which keeps a broken run from being read as a
  // conflict.
  GitOutput output = VM_TRY(run_git(logged(merge_tree_run(repository, ours, theirs))));
  if (output.exit_code == 0 && output.succeeded()) return false;
  if (output.exit_code == 1) return true;
  return std::unexpected(git_failure(output));
}

// MergeTree tells conflicts from a failed run and passes the failure on; TreeWritten counts both
// as Conflict.
enum class ConflictTest { MergeTree, TreeWritten };

// Identity first, then both ancestry tests, then the conflict test of the plan.
Result<MergePlanKind> classify_merge(const std::filesystem::path& repository,
                                     const std::string& ours, const std::string& theirs,
                                     ConflictTest test) {
  // Equal ids need no git run. Past this point the ids differ, so at most one of the two ancestry
  // answers can be true.
  if (ours == theirs) return MergePlanKind::AlreadyUpToDate;
  bool theirs_contained = VM_TRY(branch_actions::is_ancestor(repository, theirs, ours));
  bool ours_contained = VM_TRY(branch_actions::is_ancestor(repository, ours, theirs));
  // For history A-B-C, ours C and theirs A is already up to date, while ours A and theirs C is a
  // fast-forward. Only sides that have diverged reach the conflict test.
  if (theirs_contained) return MergePlanKind::AlreadyUpToDate;
  if (ours_contained) return MergePlanKind::FastForward;
  if (test == ConflictTest::MergeTree) {
    bool conflicts = VM_TRY(merge_has_conflicts(repository, ours, theirs));
    return conflicts ? MergePlanKind::Conflict : MergePlanKind::MergeCommit;
  }
  // Any failure of the written merge, conflicts or not, is one the destination must resolve.
  return write_merge_tree(repository, ours, theirs) ? MergePlanKind::MergeCommit
                                                    : MergePlanKind::Conflict;
}

// What both plans read once O and T are known.
Result<void> fill_merge_sides(const std::filesystem::path& repository, MergePlan& plan,
                              ConflictTest test) {
  // Needs plan.head and plan.target already set. The base comes first because histories without a
  // common commit are refused here, before any preview is built.
  plan.merge_base = VM_TRY(read_merge_base(repository, plan.head, plan.target,
                                           "the histories to merge have no common commit"));
  plan.subject = VM_TRY(read_commit_subject(repository, plan.target));
  plan.kind = VM_TRY(classify_merge(repository, plan.head, plan.target, test));
  // The diff starts at the merge base, not at plan.head, so it shows what the target changed since
  // the split and not the head's own work undone. When the target is already contained, the base
  // is the target itself and the preview stays empty.
  take_diff_preview(
      plan, VM_TRY(preview_commit_diff(repository, plan.merge_base, plan.target, kPlanFileLimit)));
  take_commit_preview(plan, VM_TRY(list_merge_commits(repository, plan.head, plan.target)));
  return {};
}

}  // namespace

Result<std::string> read_merge_base(const std::filesystem::path& repository,
                                    const std::string& ours, const std::string& theirs,
                                    std::string_view unrelated) {
  // Run without the success check, since a failing exit has two meanings that the output tells
  // apart: silence is unrelated histories, anything written is a real error.
  GitOutput output = VM_TRY(run_git(merge_base_run(repository, ours, theirs)));
  if (!output.succeeded()) {
    // Git says nothing when the histories share no commit.
    if (output.stdout_bytes.empty() && output.stderr_bytes.empty()) {
      return std::unexpected(git_failure(output, std::string(unrelated)));
    }
    return std::unexpected(git_stderr_failure(output));
  }
  // The trimmed view points into a temporary string, so it is copied into the result before the
  // statement ends.
  return std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)));
}

Result<std::string> write_merge_tree(const std::filesystem::path& repository,
                                     const std::string& first, const std::string& second) {
  GitOutput output = VM_TRY(run_git(logged(merge_tree_run(repository, first, second))));
  // The exit code is tested before the output is parsed: git prints a tree id for a conflicted
  // merge too, and that tree must not be taken for a finished one.
  if (!output.succeeded()) return std::unexpected(git_failure(output));
  std::optional<std::string> tree = parse_merge_tree_id(output.stdout_bytes);
  if (!tree) return std::unexpected(AppError::git_failed("Git did not return a merge tree"));
  return *tree;
}

Result<CommitListPreview> list_merge_commits(const std::filesystem::path& repository,
                                             const std::string& from, const std::string& to) {
  // The arguments swap here: list_reset_commits takes the tip first, then the base. For new
  // commits A, B, C (C newest) and a limit of 2 it gives C, B with a count of 3; the reversal
  // turns that into B, C.
  CommitListPreview preview = VM_TRY(list_reset_commits(repository, to, from, kPlanCommitLimit));
  std::reverse(preview.commits.begin(), preview.commits.end());
  return preview;
}

Result<MergePlan> plan_merge_work(const std::filesystem::path& path, const std::string& target) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (snapshot.is_bare) {
    return std::unexpected(refusal("bare repositories do not support merge actions"));
  }
  if (snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(refusal("finish or abort the current Git operation before merging"));
  }
  // From here on the path reported by the snapshot is used, not the one the caller passed.
  const std::filesystem::path repository = snapshot.path;
  MergePlan plan;
  plan.head = VM_TRY(read_head_commit(repository));
  plan.target_name = std::string(trim_unicode_space(target));
  if (plan.target_name.empty()) {
    return std::unexpected(refusal("choose a branch or commit to merge"));
  }
  // The name is resolved once. All later reads use the id, so a branch that moves meanwhile cannot
  // mix two commits in one plan.
  plan.target = VM_TRY(branch_actions::resolve_commit_oid(repository, plan.target_name));
  // Local changes are reported in the plan, not refused here.
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  VM_TRY(fill_merge_sides(repository, plan, ConflictTest::MergeTree));
  return plan;
}

// The roles are turned round compared with plan_merge_work: plan.head is the tip of `destination`,
// and plan.target is the commit HEAD stands on. plan.dirty_paths is left unfilled.
Result<MergePlan> plan_merge_into_branch_work(const std::filesystem::path& path,
                                              const std::string& destination,
                                              const std::string& source) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  if (snapshot.is_bare || snapshot.repository_state != RepositoryState::Clean) {
    return std::unexpected(refusal("finish the current Git operation before merging"));
  }
  // A detached or unborn HEAD is not a BranchHead and is refused.
  const auto* branch = std::get_if<BranchHead>(&snapshot.head);
  if (branch == nullptr) return std::unexpected(refusal("merge requires a checked out branch"));
  // `source` must still be the branch HEAD is on, so a request made before a branch switch is
  // refused.
  if (source != branch->name || destination == source) {
    return std::unexpected(refusal("choose a different local branch as the merge destination"));
  }
  const std::filesystem::path repository = snapshot.path;
  // A revision such as "main~1" would resolve, but names no branch the merge could move.
  VM_TRY(branch_actions::check_branch_name(repository, destination));
  // A branch checked out elsewhere must not move beneath its worktree, whose files and index would
  // then no longer match its HEAD.
  GitOutput worktrees = VM_TRY(run_git_checked(worktree_list_run(repository)));
  std::set<std::string> checked_out;
  collect_worktree_branches(worktrees.stdout_bytes, checked_out);
  if (checked_out.contains(destination)) {
    return std::unexpected(refusal("the selected branch is checked out in another worktree"));
  }
  MergePlan plan;
  // The full ref name makes sure a local branch is read, even when a tag has the same short name.
  plan.head = VM_TRY(read_revision_id(repository, "refs/heads/" + destination));
  plan.target = VM_TRY(read_head_commit(repository));
  plan.target_name = source;
  VM_TRY(fill_merge_sides(repository, plan, ConflictTest::TreeWritten));
  return plan;
}

}  // namespace vellumark
