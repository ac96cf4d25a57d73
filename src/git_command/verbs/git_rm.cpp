/*
 * Turns a path list and two switches into an index-only removal, leaving it to literal_paths_run
 * to attach the paths.
 */
#include "git_command/verbs/git_rm.h"

#include "git_command/verbs/git_pathspecs.h"

namespace vellumark {

GitRun rm_cached_run(const std::filesystem::path& repository, std::span<const std::string> paths,
                     RemoveCachedOptions options, std::string& input) {
  GitArguments arguments = {"rm"};
  if (options.recursive) arguments.emplace_back("-r");
  arguments.emplace_back("--cached");
  if (options.ignore_unmatch) arguments.emplace_back("--ignore-unmatch");
  GitRun run = literal_paths_run(repository, std::move(arguments), paths, input);
  // Set after literal_paths_run returns, so it replaces whatever deadline came with the run.
  run.deadline = kGitChangeDeadline;
  return run;
}

}  // namespace vellumark
