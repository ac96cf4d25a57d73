/*
 * Small checks and lookups around remotes, branches and paths. The source of a branch is written
 * to and read from git's configuration through one shared key, and branch existence is asked of
 * git itself. Name validation runs no git, and path comparison goes to the file system only when
 * the two paths differ as written. A git run that ends in failure is an answer for the two lookups
 * but an error for the write.
 */
#include "repository/worktree_helpers.h"

#include <system_error>

#include <fmt/format.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_config.h"
#include "git_command/verbs/git_rev_parse.h"
#include "repository/printed_values.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// The reader and the writer must build the same key, or a stored source is never found: "topic"
// gives "branch.topic.vellumark-source".
std::string source_key(const std::string& branch) {
  return fmt::format("branch.{}.vellumark-source", branch);
}

// Tried at every byte, because a space outside ASCII takes several bytes and may start anywhere in
// the text.
bool contains_unicode_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (leading_unicode_space(text.substr(at)) > 0) return true;
  }
  return false;
}

}  // namespace

Result<std::string> validate_remote_name(std::string_view name) {
  // Trimmed before the inner check, so " origin " is accepted as "origin" while "my origin" is
  // refused.
  std::string trimmed(trim_unicode_space(text::to_utf8_lossy(name)));
  if (trimmed.empty()) return std::unexpected(AppError::refused("enter a remote name"));
  if (contains_unicode_space(trimmed)) {
    return std::unexpected(AppError::refused(fmt::format("invalid remote name `{}`", trimmed)));
  }
  return trimmed;
}

Result<std::optional<std::string>> read_branch_source_config(
    const std::filesystem::path& repository, const std::string& branch) {
  GitOutput output = VM_TRY(run_git(config_get_run(repository, source_key(branch))));
  // git also fails when the key is not set, so a failed run means no source, as does an empty
  // value below.
  if (!output.succeeded()) return std::nullopt;
  std::string source = trimmed_text(output.stdout_bytes);
  if (source.empty()) return std::nullopt;
  return source;
}

Result<void> write_branch_source_config(const std::filesystem::path& repository,
                                        const std::string& branch, const std::string& source) {
  GitRun run = config_set_run(repository, source_key(branch), source);
  run.deadline = kGitChangeDeadline;
  run.logging = GitLogging::Output;
  GitOutput output = VM_TRY(run_git(run));
  if (!output.succeeded()) {
    return std::unexpected(AppError::git_failed(trimmed_text(output.stderr_bytes)));
  }
  return {};
}

Result<bool> local_branch_exists(const std::filesystem::path& repository,
                                 const std::string& branch) {
  // The full "refs/heads/" prefix keeps a tag or a remote branch of the same name from counting as
  // a local branch.
  GitOutput output = VM_TRY(run_git(verify_revision_run(repository, "refs/heads/" + branch, true)));
  return output.succeeded();
}

bool paths_refer_to_same_location(const std::filesystem::path& left,
                                  const std::filesystem::path& right) {
  // Tested first because canonical fails for a missing path: two equal paths match even when
  // nothing is there.
  if (left == right) return true;
  std::error_code error;
  auto canonical_left = std::filesystem::canonical(left, error);
  if (error) return false;
  auto canonical_right = std::filesystem::canonical(right, error);
  if (error) return false;
  return canonical_left == canonical_right;
}

}  // namespace vellumark
