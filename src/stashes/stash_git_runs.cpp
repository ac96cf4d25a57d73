#include "stashes/stash_git_runs.h"

#include "git_command/verbs/git_status.h"

namespace vellumark {
namespace {

GitRun change_run(const std::filesystem::path& repository, GitArguments arguments,
                  GitLogging logging) {
  GitRun run = repository_run(repository, std::move(arguments));
  run.deadline = kGitChangeDeadline;
  run.logging = logging;
  return run;
}

}  // namespace

Result<std::string> run_logged_stash_git(const std::filesystem::path& repository,
                                         GitArguments arguments) {
  return checked_text(run_git(change_run(repository, std::move(arguments), GitLogging::Checked)));
}

Result<GitOutput> run_recorded_stash_git(const std::filesystem::path& repository,
                                         GitArguments arguments) {
  return run_git(change_run(repository, std::move(arguments), GitLogging::Output));
}

Result<bool> working_tree_is_clean(const std::filesystem::path& repository) {
  GitOutput status = VM_TRY(run_git_checked(status_run(repository, StatusFormat::V1)));
  return status.stdout_bytes.empty();
}

}  // namespace vellumark
