/*
 * Builds the runs that count commits or list their ids.
 */
#include "git_command/verbs/git_rev_list.h"

namespace vellumark {

GitRun count_commits_run(const std::filesystem::path& repository, const std::string& range) {
  return repository_run(repository, "rev-list", {"--count", "--end-of-options", range});
}

// The closing "--" makes git read `tip` as a revision, not a path; `tip` itself must not begin
// with "-".
GitRun first_parent_ids_run(const std::filesystem::path& repository, const std::string& tip,
                            std::size_t max_count) {
  return repository_run(repository, "rev-list",
                        {"--first-parent", "--max-count=" + std::to_string(max_count), tip, "--"});
}

}  // namespace vellumark
