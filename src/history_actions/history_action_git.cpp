/*
 * Keeps two kinds of git runs apart: ids are read through run_git_read, while commands that change
 * the repository go through the tracked runner. The snapshot's own commit is used where it has
 * one, which saves a git run.
 */
#include "history_actions/history_action_git.h"

#include <variant>

#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_rev_parse.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {

Result<std::string> read_head_commit(const std::filesystem::path& repository) {
  return read_revision_id(repository, "HEAD");
}

Result<std::string> head_commit_of(const RepositorySnapshot& snapshot) {
  // A branch without a commit falls through to the read at the end, so the caller gets git's own
  // error, not an empty id.
  if (const auto* branch = std::get_if<BranchHead>(&snapshot.head); branch && branch->commit) {
    return *branch->commit;
  }
  if (const auto* detached = std::get_if<DetachedHead>(&snapshot.head)) return detached->commit;
  return read_head_commit(snapshot.path);
}

Result<std::string> read_revision_id(const std::filesystem::path& repository,
                                     const std::string& revision) {
  GitOutput output = VM_TRY(run_git_read(verify_revision_run(repository, revision, false)));
  // The line break is trimmed because callers compare ids as exact texts.
  return std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)));
}

Result<std::string> run_history_action_git(const std::filesystem::path& repository,
                                           const GitArguments& arguments) {
  return run_tracked_git_operation(repository, arguments, false);
}

Result<GitOutput> run_history_action(GitRun run) { return run_tracked_git(std::move(run)); }

}  // namespace vellumark
