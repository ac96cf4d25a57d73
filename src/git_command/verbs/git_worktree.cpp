/*
 * Builds the argument lists for listing, adding, removing and pruning worktrees, and reads the
 * branch names out of a listing. An exit code tells whether git knew the NUL-terminated form.
 */
#include "git_command/verbs/git_worktree.h"

#include "git_command/verbs/git_output_records.h"

namespace vellumark {

GitRun worktree_list_run(const std::filesystem::path& repository, bool nul_terminated) {
  GitArguments arguments = {"worktree", "list", "--porcelain"};
  if (nul_terminated) arguments.emplace_back("-z");
  return repository_run(repository, std::move(arguments));
}

bool worktree_list_lacks_nul_form(const GitOutput& output) {
  // Git answers an option it does not know with its usage text and exit code 129.
  return output.exit_code == 129;
}

void collect_worktree_branches(std::string_view listing, std::set<std::string>& branches) {
  constexpr std::string_view kBranchPrefix = "branch refs/heads/";
  for (std::string_view line : output_lines(listing)) {
    // "branch refs/heads/topic/a" adds "topic/a"; a detached worktree has no such line and adds
    // nothing. Names already in the set stay.
    if (line.starts_with(kBranchPrefix)) branches.emplace(line.substr(kBranchPrefix.size()));
  }
}

GitArguments worktree_remove_arguments(const std::string& worktree) {
  return {"worktree", "remove", "--end-of-options", worktree};
}

GitArguments worktree_add_arguments(const std::string& destination, const std::string& start,
                                    const std::optional<WorktreeAddBranch>& new_branch) {
  GitArguments arguments = {"worktree", "add"};
  if (new_branch) {
    arguments.insert(arguments.end(),
                     {new_branch->track ? "--track" : "--no-track", "-b", new_branch->name});
  }
  // Options must be in place before "--": git takes what follows as positionals, so a destination
  // beginning with a dash stays a path.
  arguments.insert(arguments.end(), {"--", destination, start});
  return arguments;
}

GitArguments worktree_prune_arguments() { return {"worktree", "prune", "--expire", "now"}; }

}  // namespace vellumark
