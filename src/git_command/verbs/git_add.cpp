/*
 * Describes "git add" runs, for chosen paths or for everything, without starting them; both carry
 * the deadline for changes.
 */
#include "git_command/verbs/git_add.h"

#include "git_command/verbs/git_pathspecs.h"

namespace vellumark {

GitRun add_paths_run(const std::filesystem::path& repository, std::span<const std::string> paths,
                     std::string& input) {
  GitRun run = literal_paths_run(repository, {"add"}, paths, input);
  run.deadline = kGitChangeDeadline;
  return run;
}

GitRun add_all_run(const std::filesystem::path& repository) {
  // git resolves "." against the folder it runs in.
  GitRun run = repository_run(repository, "add", {"."});
  run.deadline = kGitChangeDeadline;
  return run;
}

}  // namespace vellumark
