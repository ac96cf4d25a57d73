/*
 * Runs one git command under the deadline for changes and logs the result before turning a failure
 * into an error.
 */
#include "working_tree/worktrees/recorded_change.h"

#include "git_command/logged_git_runs.h"

namespace vellumark {

Result<void> run_recorded_change(const std::filesystem::path& repository,
                                 const GitArguments& arguments) {
  GitRun change = repository_run(repository, arguments);
  // Hooks may run (post-checkout), so a change's deadline.
  change.deadline = kGitChangeDeadline;
  Result<GitOutput> run = run_git(change);
  record_git_run_result(repository, arguments, run);
  // No output exists to judge here; below, git ran and reported the failure itself.
  if (!run) return std::unexpected(run.error());
  if (!run->succeeded()) return std::unexpected(git_stderr_failure(*run));
  return {};
}

}  // namespace vellumark
