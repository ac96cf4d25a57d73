#pragma once

// What every branch and tag action shares, and what the commit actions, history rewriting and
// remotes use of it: a revision resolved to its commit, a reference probed, a range counted,
// how two commits relate, a branch name checked, the precondition of any switch and the
// automatic stash before one. Every answer is read from standard output alone, so a warning
// git prints on standard error never becomes part of an id or a count.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "errors/app_error.h"
#include "git_command/git_runner.h"
#include "repository/repository_snapshot.h"

namespace vellumark::branch_actions {

// The full id of the commit the revision names (a tag is followed to its commit); git's
// message when it names none.
Result<std::string> resolve_commit_oid(const std::filesystem::path& repository,
                                       const std::string& revision);

// The full id of the object the revision names (an annotated tag's own id); none when git
// cannot resolve it. Only a git that cannot start, or one that prints no full id, is an error.
Result<std::optional<std::string>> resolve_optional_revision(
    const std::filesystem::path& repository, const std::string& revision);

// The id "refs/heads/<branch>" holds; "local branch `{}` does not exist" when there is none.
Result<std::string> resolve_local_branch(const std::filesystem::path& repository,
                                         const std::string& branch);

// The commits of "a..b", or of one revision's whole history.
Result<std::uint64_t> count_commits_in_range(const std::filesystem::path& repository,
                                             const std::string& range);
// The count git printed, as an unsigned decimal; the reason why not otherwise.
Result<std::uint64_t> parse_revision_count(std::string_view text);

// Whether `ancestor` is reachable from `descendant` (a commit is its own ancestor); a failure
// of git other than "no" is an error with git's output, never read as "no".
Result<bool> is_ancestor(const std::filesystem::path& repository, const std::string& ancestor,
                         const std::string& descendant);
// The same, failing with a fixed text instead of git's.
Result<bool> is_branch_ancestor(const std::filesystem::path& repository,
                                const std::string& ancestor, const std::string& descendant);

// Git's own reason when the name is no valid branch name; a name git would read as another
// one ("@{-1}", the previous branch) is refused too.
Result<void> check_branch_name(const std::filesystem::path& repository, const std::string& name);

// A remote of the snapshot by that exact name; one whose name begins with "-" (written into the
// configuration by hand) is refused, so it can never become an option.
Result<void> ensure_remote_configured(const RepositorySnapshot& snapshot,
                                      const std::string& remote);

// The snapshot of a repository whose checkout may switch or whose branches may move: not
// bare, and no Git operation (or unresolved conflict) in progress. Bare comes first.
Result<RepositorySnapshot> ensure_branch_switch_allowed(const std::filesystem::path& path);

// Saves staged, unstaged and untracked changes (ignored files stay) under the message; false
// when there is nothing to save. The stash run is in the git operation log whatever its outcome.
Result<bool> auto_stash_local_changes(const std::filesystem::path& repository,
                                      const std::string& message);

// A run that changes the repository, in the git operation log as the user's operation whatever
// its outcome: its combined output, or the failure with git's combined output. With `input`,
// that is written to git's standard input.
Result<std::string> run_logged_git_text(const std::filesystem::path& repository,
                                        GitArguments arguments,
                                        std::optional<std::string_view> input = std::nullopt);

// A refusal of the branch and tag actions.
inline AppError refusal(std::string text) { return AppError::refused(std::move(text)); }

}  // namespace vellumark::branch_actions
