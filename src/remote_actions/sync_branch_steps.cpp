/*
 * Turns a repository snapshot and a few git reads into the facts a sync of the current branch
 * starts from. The branch and its head come from the snapshot, while the upstream is read from git
 * and passed through a parser that accepts only remote-tracking names. The resulting short name
 * can then be split into remote and branch, and the distance between two revisions counted in both
 * directions. Cases that cannot be synced come back as refusals.
 */
#include "remote_actions/sync_branch_steps.h"

#include <variant>

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_check_ref_format.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_symbolic_ref.h"
#include "remote_actions/remote_action_basics.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using remote_actions::refused;

// Trailing line ends must go before the text serves as a ref pattern, and so that a bare newline
// from git reads as empty, meaning no upstream.
std::string stdout_line(const GitOutput& output) {
  std::string text = text::to_utf8_lossy(output.stdout_bytes);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

Result<SyncBranch> require_sync_branch(const RepositorySnapshot& snapshot) {
  if (std::holds_alternative<DetachedHead>(snapshot.head)) {
    return std::unexpected(refused("detached HEAD does not have a branch to sync"));
  }
  const auto* branch = std::get_if<BranchHead>(&snapshot.head);
  if (branch == nullptr || !branch->commit) {
    return std::unexpected(refused("the current branch has no commits to sync"));
  }
  return SyncBranch{branch->name, *branch->commit};
}

Result<std::optional<std::string>> parse_current_upstream(std::string_view printed) {
  if (printed.empty()) return std::optional<std::string>();
  constexpr std::string_view kPrefix = "refs/remotes/";
  // "refs/remotes/origin/feature/x" gives "origin/feature/x". "refs/heads/main", a local upstream,
  // fails the prefix test, and a remaining line feed would mean more than one ref was printed.
  if (printed.starts_with(kPrefix) && printed.find('\n') == std::string_view::npos) {
    std::string_view rest = printed.substr(kPrefix.size());
    std::size_t slash = rest.find('/');
    // Both sides of the first slash must hold text, so "origin", "/x" and "origin/" are all
    // refused.
    if (slash != std::string_view::npos && slash != 0 && slash + 1 != rest.size()) {
      return std::optional<std::string>(rest);
    }
  }
  return std::unexpected(refused("the current branch has an unsupported upstream configuration"));
}

Result<std::optional<std::string>> read_current_upstream(const std::filesystem::path& repository) {
  // HEAD's full ref name becomes the pattern for the second read, which limits the listing to the
  // checked-out branch.
  GitOutput head = VM_TRY(run_git_read(head_reference_run(repository)));
  GitOutput upstream =
      VM_TRY(run_git_read(for_each_ref_run(repository, {{"upstream"}}, {stdout_line(head)})));
  return parse_current_upstream(stdout_line(upstream));
}

Result<UpstreamParts> split_upstream_name(std::string_view upstream) {
  // "origin/feature/x" becomes "origin" and "feature/x". Empty sides are not checked here; names
  // from parse_current_upstream have both filled.
  std::size_t slash = upstream.find('/');
  if (slash == std::string_view::npos) {
    return std::unexpected(
        AppError::refused(fmt::format("could not parse upstream `{}`", upstream)));
  }
  return UpstreamParts{std::string(upstream.substr(0, slash)),
                       std::string(upstream.substr(slash + 1))};
}

Result<std::string> sole_remote_for_push(const RepositorySnapshot& snapshot) {
  if (snapshot.remotes.empty()) {
    return std::unexpected(refused("set an upstream or add a remote before pushing"));
  }
  if (snapshot.remotes.size() > 1) {
    return std::unexpected(refused("set an upstream before pushing with multiple remotes"));
  }
  return snapshot.remotes.front().name;
}

Result<void> check_branch_ref_name(const std::filesystem::path& repository,
                                   const std::string& name) {
  AppError invalid = refused(fmt::format("invalid branch name `{}`", name));
  if (name.starts_with('-')) return std::unexpected(invalid);
  // A non-zero exit is git's answer that the name is invalid, so it becomes the refusal; only a
  // failure to run git is passed on as it is.
  GitOutput checked = VM_TRY(run_git(check_ref_name_run(repository, "refs/heads/" + name)));
  if (!checked.succeeded()) return std::unexpected(invalid);
  return {};
}

Result<AheadBehind> count_sync_ahead_behind(const std::filesystem::path& repository,
                                            const std::string& head,
                                            const std::optional<std::string>& target) {
  if (!target) return AheadBehind{};
  AheadBehind counts;
  // "a..b" counts commits reachable from b but not from a. With two commits only on the branch and
  // three only on the target, this gives 2 ahead and the reverse range gives 3 behind.
  counts.local_ahead = VM_TRY(
      branch_actions::count_commits_in_range(repository, fmt::format("{}..{}", *target, head)));
  counts.remote_ahead = VM_TRY(
      branch_actions::count_commits_in_range(repository, fmt::format("{}..{}", head, *target)));
  return counts;
}

}  // namespace vellumark
