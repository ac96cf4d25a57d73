/*
 * Planning and pushing are two separate calls joined by the head commit: the plan reads it, asks
 * the remote over the network and counts what the remote lacks, and the push gets a commit back as
 * expected_head. Both resolve the branch through local_head, so the same name and remote checks
 * come first. The push resolves the head again because the branch may have moved between the
 * calls.
 */
#include "remote_actions/workflow_branch_push.h"

#include <chrono>

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_ls_remote.h"
#include "git_command/verbs/git_push.h"
#include "history_actions/repository_write_lock.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/sync_branch_steps.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

// The question goes to the network and nobody can cancel it: no prompt, and a deadline.
constexpr GitRunDeadline kRemoteBranchDeadline{std::chrono::seconds(60),
                                               "Checking the remote branch timed out."};

using remote_actions::refused;

// A branch that does not exist gives an empty string, not an error, and the callers decide: the
// plan returns none, the push refuses as stale.
Result<std::string> local_head(const std::filesystem::path& repository, const std::string& branch,
                               const RepositorySnapshot& snapshot, const std::string& remote) {
  // Checked before the name is joined to "refs/heads/" and handed to git.
  VM_TRY(check_branch_ref_name(repository, branch));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, remote));
  auto head = VM_TRY(resolve_optional_revision(repository, "refs/heads/" + branch));
  return head.value_or("");
}

}  // namespace

Result<std::optional<std::string>> parse_remote_branch_answer(std::string_view answer,
                                                              const std::string& branch) {
  std::vector<std::string_view> words = words_of(answer);
  if (words.empty()) return std::optional<std::string>();
  // The count is tested first, so words[0] and words[1] exist when they are read. For branch
  // "main" the second word must be "refs/heads/main" in full.
  if (words.size() != 2 || words[1] != "refs/heads/" + branch || !is_full_hex_object_id(words[0])) {
    return std::unexpected(
        AppError::git_failed("Unexpected remote branch response; workflow was not started."));
  }
  return std::optional<std::string>(std::string(words[0]));
}

Result<std::optional<WorkflowBranchPushPlan>> plan_workflow_branch_push_work(
    const std::filesystem::path& path, const std::string& branch, const std::string& remote) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  std::string head = VM_TRY(local_head(repository, branch, snapshot, remote));
  if (head.empty()) return std::optional<WorkflowBranchPushPlan>();

  GitRun asked = remote_branch_head_run(repository, remote, branch);
  asked.automatic = true;
  asked.deadline = kRemoteBranchDeadline;
  GitOutput answer = VM_TRY(run_git_checked(asked));
  std::optional<std::string> remote_commit =
      VM_TRY(parse_remote_branch_answer(answer.stdout_bytes, branch));

  // The zero stands when the remote branch is already at head: neither case below applies, and no
  // push is needed.
  WorkflowBranchPushPlan plan{branch, remote, head, false, std::uint64_t{0}};
  if (!remote_commit) {
    // With no branch on the remote, the range is head alone, which counts its whole history.
    plan.unpushed_commits = VM_TRY(branch_actions::count_commits_in_range(repository, head));
  } else if (*remote_commit != head) {
    // The remote may stand at a commit never fetched here; "^{commit}" makes git look the object
    // up instead of accepting any full id.
    auto known = VM_TRY(resolve_optional_revision(repository, *remote_commit + "^{commit}"));
    // Counts the commits of head that the remote commit does not reach. Two local commits on top
    // of it give 2; a local branch merely behind the remote gives 0, so needs_push stays false.
    plan.unpushed_commits = known ? std::optional(VM_TRY(branch_actions::count_commits_in_range(
                                        repository, fmt::format("{}..{}", *remote_commit, head))))
                                  : std::nullopt;
  }
  // A remote commit unknown here cannot be counted: the push is needed to be sure.
  plan.needs_push = !plan.unpushed_commits || *plan.unpushed_commits > 0;
  return std::optional(std::move(plan));
}

Result<RemoteActionResult> push_workflow_branch_work(const std::filesystem::path& path,
                                                     const std::string& branch,
                                                     const std::string& remote,
                                                     const std::string& expected_head) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  // Held from before the head is read until the push is done, so no other holder of this lock can
  // move the branch between the comparison and the push.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  std::string head = VM_TRY(local_head(repository, branch, snapshot, remote));
  if (head.empty() || head != expected_head) {
    return std::unexpected(AppError::stale(
        "The selected branch changed. Check it again before pushing and running the workflow."));
  }
  // The reviewed commit itself, so a commit made since is never pushed by accident.
  std::string output = VM_TRY(run_tracked_git_operation(
      repository,
      push_arguments(
          {.remote = remote, .refspecs = {fmt::format("{}:refs/heads/{}", expected_head, branch)}}),
      false));
  // Reached only after a successful push; a failed one has already returned its error.
  record_remote_change(repository);
  return finish_remote_action(repository, output);
}

}  // namespace vellumark
