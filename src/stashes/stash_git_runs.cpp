/*
 * Runs the git commands that change stashes and tells whether the working tree is clean. Both
 * changing runs get their deadline from change_run and differ in logging mode and in what they
 * return: text or an error from one, the raw output from the other. When the logged run fails
 * without a word, silent_failure looks for the index lock file to give the user a reason.
 */
#include "stashes/stash_git_runs.h"

#include <fmt/format.h>

#include "git_command/verbs/git_rev_parse.h"
#include "git_command/verbs/git_status.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

GitRun change_run(const std::filesystem::path& repository, GitArguments arguments,
                  GitLogging logging) {
  GitRun run = repository_run(repository, std::move(arguments));
  run.deadline = kGitChangeDeadline;
  run.logging = logging;
  return run;
}

// git's stash exits 1 without a word when it cannot lock the index (another git holds
// "index.lock"): the failure says so and names the file, or at least that git said nothing.
AppError silent_failure(const std::filesystem::path& repository, const GitOutput& output) {
  std::string text =
      fmt::format("git stopped with exit status {} and no message", output.exit_code);
  GitFailure failure = output.failure;
  // If git cannot name the lock's path, the general text and the run's own failure kind stand.
  if (Result<GitOutput> lock = run_git_checked(git_path_run(repository, "index.lock"))) {
    std::filesystem::path file(std::string(trim_unicode_space(lock->stdout_bytes)));
    // Git may print the path relative to the repository: ".git/index.lock" has to be joined to it,
    // or the check would look in this process's own directory.
    if (file.is_relative()) file = repository / file;
    std::error_code error;
    // The overload with an error code does not throw; a failed check counts as no lock file.
    if (std::filesystem::exists(file, error)) {
      text = fmt::format(
          "another Git program is changing this repository ({} exists); try again when it has "
          "finished",
          file.string());
      failure = GitFailure::LockHeld;
    }
  }
  return AppError::git_failed(std::move(text)).with_git_failure(failure);
}

}  // namespace

Result<std::string> run_logged_stash_git(const std::filesystem::path& repository,
                                         GitArguments arguments) {
  Result<GitOutput> ran =
      run_git(change_run(repository, std::move(arguments), GitLogging::Checked));
  // Only a run that ended by itself with blank output is explained here; a stopped run, or one
  // with any text, goes to checked_text.
  if (ran && ran->exit_code != 0 && !ran->stopped &&
      trim_unicode_space(combine_git_output(*ran)).empty()) {
    return std::unexpected(silent_failure(repository, *ran));
  }
  return checked_text(ran);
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
