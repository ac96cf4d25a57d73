/*
 * Runs the git commands that stage, unstage or drop given paths from the index. Each of these
 * runners hands a small builder to one shared loop, which builds the command anew, runs it with
 * logging, and repeats it only while the index lock is held by another git.
 */
#include "working_tree/actions/literal_path_runs.h"

#include <thread>

#include "git_command/verbs/git_add.h"
#include "git_command/verbs/git_restore.h"
#include "git_command/verbs/git_rm.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

template <class Build>
Result<void> run_retrying(Build build) {
  for (int attempt = 1;; ++attempt) {
    // Declared here so that it outlives the run built on it, and new for each attempt so that
    // nothing of the last one remains.
    std::string input;
    Result<void> result = run_logged_path_command(build(input));
    // Any other error returns at once. Nine attempts have eight pauses of 150 ms between them, so
    // the pauses add up to at most 1.2 seconds.
    if (result || attempt == kIndexLockAttempts || !is_index_lock_contention(result.error())) {
      return result;
    }
    std::this_thread::sleep_for(kIndexLockPause);
  }
}

}  // namespace

Result<void> run_logged_path_command(GitRun run) {
  run.logging = GitLogging::Output;
  VM_TRY(run_git_checked(run));
  return {};
}

Result<void> run_add_paths(const std::filesystem::path& repository,
                           std::span<const std::string> paths) {
  return run_retrying([&](std::string& input) { return add_paths_run(repository, paths, input); });
}

Result<void> run_restore_staged_paths(const std::filesystem::path& repository,
                                      std::span<const std::string> paths) {
  return run_retrying(
      [&](std::string& input) { return restore_staged_run(repository, paths, input); });
}

Result<void> run_rm_cached_ignore_unmatch(const std::filesystem::path& repository,
                                          std::span<const std::string> paths) {
  // With "ignore_unmatch" git succeeds even when a path matches nothing in the index;
  // run_rm_cached fails then.
  return run_retrying([&](std::string& input) {
    return rm_cached_run(repository, paths, {.recursive = true, .ignore_unmatch = true}, input);
  });
}

Result<void> run_rm_cached(const std::filesystem::path& repository,
                           std::span<const std::string> paths) {
  return run_retrying([&](std::string& input) {
    return rm_cached_run(repository, paths, {.recursive = true, .ignore_unmatch = false}, input);
  });
}

}  // namespace vellumark
