/*
 * Carries out the two merges that do not keep the source's commits as they are, starting from a
 * MergeContext whose plan and earlier snapshot are already filled. Each one turns away plan kinds
 * it cannot serve, runs its git commands in a fixed order, reads the repository again for the
 * result, and records the moved refs for undo. A rebase that stops midway is returned as a result,
 * not as an error, so that the caller sees the state it stopped in.
 */
#include "history_actions/merge_rewrites.h"

#include "branch_actions/branch_helpers.h"
#include "git_command/verbs/git_commit.h"
#include "git_command/verbs/git_merge.h"
#include "git_command/verbs/git_rebase.h"
#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_switch.h"
#include "history_actions/history_action_git.h"
#include "history_actions/merge_texts.h"
#include "history_actions/undo_recording.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The outputs, each trimmed, the empty ones left out, one per line.
std::string joined_outputs(std::initializer_list<std::string_view> outputs) {
  std::string joined;
  for (std::string_view output : outputs) {
    std::string_view trimmed = trim_unicode_space(output);
    if (trimmed.empty()) continue;
    // The line break goes in only between kept pieces: "a\n", "" and "b" give "a\nb".
    if (!joined.empty()) joined += '\n';
    joined += trimmed;
  }
  return joined;
}

}  // namespace

Result<MergeResult> execute_squash_merge(const MergeContext& merge) {
  const MergePlan& plan = merge.plan;
  if (plan.kind == MergePlanKind::AlreadyUpToDate) {
    return std::unexpected(refusal(std::string(kAlreadyMergedRefusal)));
  }
  if (plan.kind == MergePlanKind::Conflict) {
    return std::unexpected(
        refusal("squash merge is not available for branches that are expected to conflict"));
  }
  // Built from the snapshot taken before the merge and from the plan's target id, so the text
  // names the branch HEAD was on and the exact commit squashed.
  const std::string message =
      build_merge_commit_message(merge.before, merge.source_name, plan.target, "Squash merge");
  // A squash merge stages the combined changes but makes no commit and leaves HEAD where it is;
  // the commit run below turns them into one commit with a single parent.
  std::string squashed =
      VM_TRY(run_history_action_git(merge.repository, merge_squash_arguments(plan.target)));
  // The message goes on standard input with whitespace cleanup pinned, whatever the user's
  // commit.cleanup says.
  GitOutput committed = VM_TRY(run_history_action(commit_run(merge.repository, {}, message)));
  // run_history_action hands back the output of a failed command too, so the exit has to be tested
  // here.
  if (!committed.succeeded()) return std::unexpected(git_failure(committed));
  MergeResult result;
  result.repository = VM_TRY(inspect_repository_retrying(merge.repository));
  result.commit = VM_TRY(read_head_commit(result.repository.path));
  record_ref_move_action(result.repository.path, merge.head_ref, plan.head, result.commit, true,
                         "Squash merge " + merge.source_name);
  // The list holds views, one of them into the temporary string from combine_git_output. It lives
  // until the end of this statement, and joined_outputs copies what it keeps.
  result.output = joined_outputs({squashed, combine_git_output(committed)});
  return result;
}

// The source branch is replayed onto plan.head, then the starting branch is checked out again and
// moved forward to the rewritten source. Both branches end on the same commit.
Result<MergeResult> execute_rebase_and_merge(const MergeContext& merge) {
  const MergePlan& plan = merge.plan;
  if (plan.kind == MergePlanKind::AlreadyUpToDate) {
    return std::unexpected(refusal(std::string(kAlreadyMergedRefusal)));
  }
  // The branch name is needed later to switch back, so a detached HEAD is refused before anything
  // runs.
  const auto* branch = std::get_if<BranchHead>(&merge.before.head);
  if (branch == nullptr) {
    return std::unexpected(
        refusal("rebase and merge requires the current branch to be checked out"));
  }
  const std::filesystem::path& repository = merge.repository;
  VM_TRY(branch_actions::check_branch_name(repository, plan.target_name));
  const std::string source_ref = "refs/heads/" + plan.target_name;
  const std::string source_before = VM_TRY(read_revision_id(repository, source_ref));
  // The target may have been given as a tag, a remote branch or an id. Only a local branch that
  // still stands on the planned commit may be rewritten.
  if (source_before != plan.target) {
    return std::unexpected(refusal("rebase and merge requires a local branch source"));
  }
  // The branch goes in by name, not by id: given a bare commit, git would rebase a detached HEAD
  // and leave the branch unmoved.
  GitRun rebase = repository_run(repository, rebase_branch_arguments(plan.head, plan.target_name));
  GitOutput rebased = VM_TRY(run_history_action(std::move(rebase)));
  std::string rebase_output = combine_git_output(rebased);
  MergeResult result;
  if (!rebased.succeeded()) {
    result.repository = VM_TRY(inspect_repository_retrying(repository));
    // A failed rebase that left no rebase in progress is a plain error. One still in progress is
    // for the user to continue or abort.
    if (result.repository.repository_state != RepositoryState::Rebase) {
      return std::unexpected(git_failure(rebased));
    }
    // HEAD now stands on the last commit replayed so far. If it cannot be read, the planned head
    // stands in, so the stopped rebase is still reported.
    Result<std::string> stopped_at = read_head_commit(result.repository.path);
    result.commit = stopped_at ? *stopped_at : plan.head;
    result.output = std::move(rebase_output);
    return result;
  }
  const std::string source_after = VM_TRY(read_revision_id(repository, source_ref));
  // The rebase leaves the source branch checked out. Without the switch, the merge below would run
  // on the source itself and the original branch would never move.
  VM_TRY(run_history_action_git(repository, switch_branch_arguments(branch->name)));
  std::string moved =
      VM_TRY(run_history_action_git(repository, merge_fast_forward_arguments(source_ref)));
  result.repository = VM_TRY(inspect_repository_retrying(repository));
  result.commit = VM_TRY(read_head_commit(result.repository.path));
  // With head H and source S rewritten to R, the record holds source S to R and head H to R, so
  // both moves belong to one action. It is made only if no git operation is left in progress.
  if (result.repository.repository_state == RepositoryState::Clean) {
    record_rebase_and_merge_action(
        result.repository.path,
        {{source_ref, source_before, source_after}, {merge.head_ref, plan.head, result.commit}},
        merge.head_ref, "Rebase and merge " + merge.source_name);
  }
  result.output = joined_outputs({rebase_output, moved});
  return result;
}

}  // namespace vellumark
