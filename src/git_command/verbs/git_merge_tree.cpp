/*
 * Builds the "merge-tree" run and takes the tree id from its output.
 */
#include "git_command/verbs/git_merge_tree.h"

#include "git_command/verbs/git_output_records.h"

namespace vellumark {

GitRun merge_tree_run(const std::filesystem::path& repository, const std::string& first,
                      const std::string& second) {
  return repository_run(repository, "merge-tree",
                        {"--write-tree", "--no-messages", "--end-of-options", first, second});
}

std::optional<std::string> parse_merge_tree_id(std::string_view output) {
  std::vector<std::string_view> lines = output_lines(output);
  // Git prints a tree id for a conflicted merge too, so only the exit code tells whether the merge
  // was clean.
  if (lines.empty() || lines.front().empty()) return std::nullopt;
  return std::string(lines.front());
}

}  // namespace vellumark
