/*
 * Turns commit options into arguments and wraps them in a run that feeds git the message through
 * standard input, which is where "--file=-" makes it look.
 */
#include "git_command/verbs/git_commit.h"

namespace vellumark {

GitArguments commit_arguments(const CommitOptions& options) {
  GitArguments arguments = {"commit", "--file=-", "--cleanup=whitespace"};
  if (options.amend) arguments.emplace_back("--amend");
  if (options.only) arguments.emplace_back("--only");
  // AsConfigured passes neither of the two flags, which leaves the decision to "commit.gpgSign".
  if (options.signing == CommitSigning::Sign) arguments.emplace_back("--gpg-sign");
  if (options.signing == CommitSigning::DoNotSign) arguments.emplace_back("--no-gpg-sign");
  if (options.skip_hooks) arguments.emplace_back("--no-verify");
  return arguments;
}

GitRun commit_run(const std::filesystem::path& repository, const CommitOptions& options,
                  std::string_view message) {
  GitRun run = repository_run(repository, commit_arguments(options));
  run.input = message;
  run.deadline = std::nullopt;
  return run;
}

}  // namespace vellumark
