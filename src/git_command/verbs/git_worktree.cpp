#include "git_command/verbs/git_worktree.h"

#include "git_command/verbs/git_output_records.h"

namespace vellumark {

GitRun worktree_list_run(const std::filesystem::path& repository) {
  return repository_run(repository, {"worktree", "list", "--porcelain"});
}

void collect_worktree_branches(std::string_view listing, std::set<std::string>& branches) {
  constexpr std::string_view kBranchPrefix = "branch refs/heads/";
  for (std::string_view line : output_lines(listing)) {
    if (line.starts_with(kBranchPrefix)) branches.emplace(line.substr(kBranchPrefix.size()));
  }
}

GitArguments worktree_remove_arguments(const std::string& worktree) {
  return {"worktree", "remove", "--end-of-options", worktree};
}

}  // namespace vellumark
