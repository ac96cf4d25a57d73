/*
 * Builds the argument list for reverting one commit; with mainline 1, "-m" and "1" go in ahead of
 * "--end-of-options" and the commit.
 */
#include "git_command/verbs/git_revert.h"

namespace vellumark {

GitArguments revert_arguments(const std::string& commit, std::optional<std::uint64_t> mainline) {
  GitArguments arguments = {"revert", "--no-edit"};
  if (mainline) {
    arguments.emplace_back("-m");
    arguments.push_back(std::to_string(*mainline));
  }
  arguments.emplace_back("--end-of-options");
  arguments.push_back(commit);
  return arguments;
}

}  // namespace vellumark
