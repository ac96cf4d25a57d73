/*
 * Pulls one local branch by fetching a single remote branch and fast-forwarding to it. Two entry
 * points check the request and settle the remote branch, one by taking the same name, the other by
 * reading the configured upstream. Both end in pull_branch_into_worktree, which takes the write
 * lock, fetches, and lets follow_fetched choose between creating the branch, doing nothing, moving
 * its ref and merging inside the worktree that holds it. The entry points' checks run before the
 * lock, so the local ref and the worktree list are read after it.
 */
#include "remote_actions/branch_pull.h"

#include <optional>
#include <variant>

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_branch.h"
#include "git_command/verbs/git_fetch.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_merge.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/repository_write_lock.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_names.h"
#include "remote_actions/sync_auto_stash.h"
#include "remote_actions/sync_branch_steps.h"
#include "text/utf8.h"
#include "tool_compatibility/capability_evidence.h"
#include "working_tree/worktree_list.h"

namespace vellumark {
namespace {

using remote_actions::refused;

// Any HEAD that is not a BranchHead, an unborn one included, gives false.
bool has_branch_checked_out(const RepositorySnapshot& snapshot, const std::string& branch) {
  const auto* head = std::get_if<BranchHead>(&snapshot.head);
  return head != nullptr && head->name == branch;
}

}  // namespace

Result<std::string> fast_forward_worktree_checkout(const std::filesystem::path& worktree,
                                                   const std::string& branch,
                                                   const std::string& fetched) {
  // The worktree is inspected afresh: it may be another checkout than the one the caller's
  // snapshot describes, and it may have changed since it was listed.
  Result<RepositorySnapshot> allowed = ensure_remote_action_allowed(worktree);
  if (!allowed) {
    return std::unexpected(AppError::git_failed_like(
        allowed.error(), fmt::format("cannot pull `{}` in {}: {}", branch, worktree.string(),
                                     allowed.error().text())));
  }
  // A merge moves whatever branch HEAD names, so after a switch in this worktree it would move the
  // wrong one.
  if (!has_branch_checked_out(*allowed, branch)) {
    return std::unexpected(
        refused(fmt::format("branch `{}` is no longer checked out in {}; review the pull action "
                            "again",
                            branch, worktree.string())));
  }
  // No value means that there is nothing to bring back, which the later steps test before they
  // touch a stash.
  std::optional<std::string> stash = VM_TRY(auto_stash_before_fast_forward(worktree, branch));
  Result<std::string> merged =
      run_tracked_git_operation(worktree, merge_fast_forward_arguments(fetched), false);
  if (!merged) {
    std::string failure = fmt::format("could not pull `{}` in {}: {}", branch, worktree.string(),
                                      merged.error().text());
    if (stash) {
      // The pull has failed, but the local changes still go back before that is reported. If this
      // fails too, the error is built from both failures and the stash, so that the user can find
      // the changes.
      if (auto restored = restore_sync_auto_stash(worktree, *stash); !restored) {
        return std::unexpected(stash_retained_error(failure, *stash, restored.error()));
      }
    }
    return std::unexpected(AppError::git_failed_like(merged.error(), std::move(failure)));
  }
  std::string output = std::move(*merged);
  // A successful merge is not proof enough: git also succeeds, as already up to date, when the
  // branch contains `fetched` and further commits. HEAD is then another commit, and the stash is
  // left where it is.
  if (VM_TRY(resolve_optional_revision(worktree, "HEAD")) != fetched) {
    return std::unexpected(AppError::git_failed(
        fmt::format("pull of `{}` in {} did not reach the fetched commit; any auto-stash "
                    "was retained",
                    branch, worktree.string())));
  }
  if (stash) {
    Result<std::string> restored = restore_sync_auto_stash(worktree, *stash);
    if (!restored) {
      return std::unexpected(stash_retained_error(
          fmt::format("pulled `{}` in {}", branch, worktree.string()), *stash, restored.error()));
    }
    append_action_output(output, *restored);
  }
  record_git_capability("git_worktree_branch_pull", "supported",
                        "Validated the owning worktree and branch, fast-forwarded its checkout to "
                        "the fetched commit, and restored any auto-stashed changes.");
  return output;
}

namespace {

// The branch as it stands locally moved to `fetched`; the output of what ran.
Result<std::string> follow_fetched(const std::filesystem::path& repository,
                                   const RepositorySnapshot& snapshot, const std::string& branch,
                                   const std::string& remote, const std::string& remote_branch,
                                   const std::string& fetched) {
  const std::string ref = "refs/heads/" + branch;
  auto local = VM_TRY(resolve_optional_revision(repository, ref));
  if (!local) {
    return run_tracked_git_operation(repository,
                                     branch_track_arguments(branch, remote + "/" + branch), false);
  }
  // An empty output also skips the worktree checks and the stash, so a pull that brings nothing
  // new leaves a checkout with local changes untouched.
  if (*local == fetched) return std::string();
  // Every local commit must be contained in `fetched`. With A-B-C fetched, a branch at A passes;
  // one at D, committed on top of A, is refused. The failure is marked NonFastForward so that
  // callers can tell it from other git failures.
  if (!VM_TRY(merge_base_is_ancestor(repository, *local, fetched))) {
    return std::unexpected(
        AppError::git_failed(
            fmt::format("local branch `{}` has diverged from `{}/{}` and cannot be fast-forwarded",
                        branch, remote, remote_branch))
            .with_git_failure(GitFailure::NonFastForward));
  }
  std::vector<WorktreeListEntry> worktrees = VM_TRY(read_worktree_list(repository));
  // Points into `worktrees`, which must therefore stay unchanged while the holder is in use.
  const WorktreeListEntry* holder = nullptr;
  for (const WorktreeListEntry& entry : worktrees) {
    if (entry.branch == branch) {
      holder = &entry;
      break;
    }
  }
  // Only a branch that no worktree holds may have its ref moved directly. Under a checkout, the
  // index and files would stay at the old commit and show the difference as local changes.
  if (holder == nullptr) {
    // With the old value: git refuses when the branch moved after it was read.
    return run_tracked_git_operation(repository, move_own_ref_arguments(ref, fetched, *local),
                                     false);
  }
  // The branch still counts as held by this worktree, so the pull stops here and does not fall
  // back to moving the ref.
  if (holder->prunable || holder->stale) {
    return std::unexpected(refused(fmt::format(
        "cannot pull `{}` because its worktree is unavailable: {}", branch, holder->path)));
  }
  // The repository's own checkout is named by the path the command works in.
  std::filesystem::path worktree =
      has_branch_checked_out(snapshot, branch) ? repository : std::filesystem::path(holder->path);
  return fast_forward_worktree_checkout(worktree, branch, fetched);
}

// What pull_branch_work carries on with after the checks: the repository's state and the remote's
// name as check_remote_name returned it.
struct PullTarget {
  RepositorySnapshot snapshot;
  std::string remote;
};

Result<PullTarget> check_pull_target(const std::filesystem::path& path, const std::string& branch,
                                     const std::string& remote) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  VM_TRY(check_branch_ref_name(snapshot.path, branch));
  std::string name = VM_TRY(check_remote_name(snapshot.path, remote));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, name));
  return PullTarget{std::move(snapshot), std::move(name)};
}

}  // namespace

Result<RemoteActionResult> pull_branch_into_worktree(const RepositorySnapshot& snapshot,
                                                     const std::string& branch,
                                                     const std::string& remote,
                                                     const std::string& remote_branch) {
  const std::filesystem::path repository = snapshot.path;
  // Held until the function returns, so the fetch, the reading of the local ref and its move form
  // one step for others that take this lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  const std::string tracking = fmt::format("refs/remotes/{}/{}", remote, remote_branch);
  std::string output = VM_TRY(
      run_tracked_git_operation(repository, fetch_branch_arguments(remote, remote_branch), false));
  // The tracking ref is resolved once and its value passed on, so the ancestry test, the merge and
  // the final HEAD check all aim at the same commit even if the ref moves again.
  auto fetched = VM_TRY(resolve_optional_revision(repository, tracking));
  if (!fetched) {
    return std::unexpected(
        refused(fmt::format("remote branch `{}/{}` does not exist", remote, remote_branch)));
  }
  append_action_output(output, VM_TRY(follow_fetched(repository, snapshot, branch, remote,
                                                     remote_branch, *fetched)));
  return finish_remote_action(repository, output);
}

Result<RemoteActionResult> pull_branch_work(const std::filesystem::path& path,
                                            const std::string& branch, const std::string& remote) {
  PullTarget target = VM_TRY(check_pull_target(path, branch, remote));
  return pull_branch_into_worktree(target.snapshot, branch, target.remote, branch);
}

Result<RemoteActionResult> pull_local_branch_work(const std::filesystem::path& path,
                                                  const std::string& branch,
                                                  const std::string& expected_upstream) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  VM_TRY(check_branch_ref_name(repository, branch));
  // Tested before the upstream is read: for-each-ref lists nothing for a missing branch, and the
  // user would be told to set an upstream for it.
  if (!VM_TRY(resolve_optional_revision(repository, "refs/heads/" + branch))) {
    return std::unexpected(refused(fmt::format("local branch `{}` does not exist", branch)));
  }
  // The pattern would also match refs below the name, but an existing refs/heads/a rules out
  // refs/heads/a/b, so at most one line comes back.
  GitOutput listed = VM_TRY(run_git_read(
      for_each_ref_run(repository, {{"upstream", "upstream:short"}}, {"refs/heads/" + branch})));
  std::string line = text::to_utf8_lossy(listed.stdout_bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // For an upstream origin/main the line is refs/remotes/origin/main, a tab, then origin/main.
  // With no upstream both fields are empty and the tab stands at 0.
  std::size_t tab = line.find('\t');
  if (tab == std::string::npos || tab == 0) {
    return std::unexpected(
        refused(fmt::format("set an upstream for `{}` before pulling it", branch)));
  }
  if (line.substr(tab + 1) != expected_upstream) {
    return std::unexpected(AppError::stale(
        fmt::format("upstream for `{}` changed; review the pull action again", branch)));
  }
  // A view into `line`, which must not be changed from here on.
  std::string_view full = std::string_view(line).substr(0, tab);
  constexpr std::string_view kRemotes = "refs/remotes/";
  // A branch may also track another local branch; its upstream then starts with refs/heads/ and
  // there is no remote to fetch from.
  if (!full.starts_with(kRemotes)) {
    return std::unexpected(
        refused(fmt::format("upstream for `{}` is not a remote branch", branch)));
  }
  UpstreamParts parts = VM_TRY(split_upstream_name(full.substr(kRemotes.size())));
  // The names split from the upstream go through the same checks as names given by a caller.
  std::string remote = VM_TRY(check_remote_name(repository, parts.remote));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, remote));
  VM_TRY(check_branch_ref_name(repository, parts.branch));
  // The two names may differ here: local `fix` can follow `topic` on the remote.
  return pull_branch_into_worktree(snapshot, branch, remote, parts.branch);
}

}  // namespace vellumark
