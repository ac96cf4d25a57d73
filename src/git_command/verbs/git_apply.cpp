/*
 * Builds the "git apply" command line and a run that feeds it the patch under the deadline for
 * changes.
 */
#include "git_command/verbs/git_apply.h"

namespace vellumark {

GitArguments apply_arguments(ApplyTarget target) {
  GitArguments arguments = {"apply"};
  if (target.cached) arguments.emplace_back("--cached");
  if (target.reverse) arguments.emplace_back("--reverse");
  // The closing "-" makes git read the patch from standard input, which is `run.input` below.
  arguments.insert(arguments.end(), {"--whitespace=nowarn", "-"});
  return arguments;
}

GitRun apply_patch_run(const std::filesystem::path& repository, std::string_view patch,
                       ApplyTarget target) {
  GitRun run = repository_run(repository, apply_arguments(target));
  run.input = patch;
  run.deadline = kGitChangeDeadline;
  return run;
}

}  // namespace vellumark
