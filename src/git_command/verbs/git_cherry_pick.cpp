/*
 * Assembles the arguments of a cherry-pick, options first, because git takes whatever follows
 * "--end-of-options" as a commit.
 */
#include "git_command/verbs/git_cherry_pick.h"

namespace vellumark {

GitArguments cherry_pick_arguments(const std::vector<std::string>& commits,
                                   std::optional<std::uint64_t> mainline) {
  GitArguments arguments = {"cherry-pick", "--no-edit"};
  // Git refuses to pick a merge commit without "-m"; a mainline of 1 gives "-m", "1".
  if (mainline) {
    arguments.emplace_back("-m");
    arguments.push_back(std::to_string(*mainline));
  }
  arguments.emplace_back("--end-of-options");
  arguments.insert(arguments.end(), commits.begin(), commits.end());
  return arguments;
}

}  // namespace vellumark
