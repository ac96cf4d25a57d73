#include "git_command/verbs/git_rev_list.h"

namespace vellumark {

GitRun count_commits_run(const std::filesystem::path& repository, const std::string& range) {
  return repository_run(repository, "rev-list", {"--count", "--end-of-options", range});
}

}  // namespace vellumark
