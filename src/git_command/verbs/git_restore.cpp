/*
 * Builds the two restore runs, which differ only in the side they set back. Where the paths go is
 * left to literal_paths_run, so `input` must stay alive until the run is over.
 */
#include "git_command/verbs/git_restore.h"

#include "git_command/verbs/git_pathspecs.h"

namespace vellumark {

GitRun restore_staged_run(const std::filesystem::path& repository,
                          std::span<const std::string> paths, std::string& input) {
  GitRun run = literal_paths_run(repository, {"restore", "--staged"}, paths, input);
  // Set afterwards because literal_paths_run chooses no deadline for changes itself.
  run.deadline = kGitChangeDeadline;
  return run;
}

GitRun restore_worktree_run(const std::filesystem::path& repository,
                            std::span<const std::string> paths, std::string& input) {
  GitRun run = literal_paths_run(repository, {"restore", "--worktree"}, paths, input);
  run.deadline = kGitChangeDeadline;
  return run;
}

}  // namespace vellumark
