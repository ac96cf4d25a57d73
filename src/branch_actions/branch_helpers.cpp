#include "branch_actions/branch_helpers.h"

#include "git_command/git_runner.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_rev_parse.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::branch_actions {

Result<std::string> resolve_commit_oid(const std::filesystem::path& repository,
                                       const std::string& revision) {
  GitOutput output =
      VM_TRY(run_git_read(verify_revision_run(repository, revision + "^{commit}", false)));
  return std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)));
}

Result<bool> is_ancestor(const std::filesystem::path& repository, const std::string& ancestor,
                         const std::string& descendant) {
  GitOutput output = VM_TRY(run_git(is_ancestor_run(repository, ancestor, descendant)));
  if (output.exit_code == 0 && output.succeeded()) return true;
  if (output.exit_code == 1) return false;
  return std::unexpected(git_failure(output));
}

}  // namespace vellumark::branch_actions
