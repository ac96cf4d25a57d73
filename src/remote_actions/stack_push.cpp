/*
 * Plans and carries out one push of a branch together with the unpublished local branches found
 * below it on its first-parent history. Planning reads local and remote-tracking heads into two
 * tables, then walks commits down from the branch, gathering branches until it meets one whose
 * head is already in its tracking branch; that one becomes the root and is not pushed. Execution
 * trusts no plan handed to it: it computes a fresh one under the repository write lock, compares
 * the two, and builds the git arguments from the fresh one. The ids seen while planning return as
 * the leases of the push.
 */
#include "remote_actions/stack_push.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_push.h"
#include "git_command/verbs/git_rev_list.h"
#include "history_actions/repository_write_lock.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_names.h"
#include "remote_actions/sync_branch_steps.h"
#include "text/url_redaction.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

constexpr std::string_view kHeadsPrefix = "refs/heads/";
// rev-list lists one commit past the limit, so a longer history is told from one that ends.
constexpr std::size_t kWalkedCommits = 50'000;
// The requested branch counts too, so at most 99 others fit beside it.
constexpr std::size_t kStackBranches = 100;

using remote_actions::refused;

using remote_actions::git_stdout;

Result<std::string> single_push_url(const std::filesystem::path& repository,
                                    const std::string& remote) {
  std::vector<std::string> urls = VM_TRY(list_push_urls(repository, remote));
  // With several push URLs one push would go to several places, while the plan shows one
  // destination and an atomic push is all-or-nothing only within one repository. A leading dash
  // could be read as an option on a command line.
  if (urls.size() != 1 || urls.front().starts_with('-')) {
    return std::unexpected(
        refused("Stack pushes require exactly one push URL on the selected remote."));
  }
  return urls.front();
}

// Both tables are keyed by the name after the prefix, so one key finds both sides of a branch:
// with remote origin, refs/heads/topic and refs/remotes/origin/topic both become "topic". The
// values are full object ids.
struct BranchTables {
  std::unordered_map<std::string, std::string> local;
  std::unordered_map<std::string, std::string> tracking;
};

// One for-each-ref call fills both tables. The tracking prefix must end with a slash, or the
// remote "origin" would also take in the refs of "origin2".
Result<BranchTables> read_branch_tables(const std::filesystem::path& repository,
                                        const std::string& tracking_prefix) {
  GitRun run =
      for_each_ref_run(repository, {{"refname", "objectname"}}, {kHeadsPrefix, tracking_prefix});
  std::string listed = VM_TRY(git_stdout(run));
  BranchTables tables;
  std::optional<AppError> failure;
  for_each_output_line(listed, [&](std::string_view line) {
    // The callback cannot end the iteration, so later lines are skipped and the first failure is
    // the one returned.
    if (failure) return;
    auto sides = split_at_tab(line);
    if (!sides) {
      failure = AppError::git_failed("Git returned an invalid branch record.");
      return;
    }
    auto [ref, object] = *sides;
    if (!is_full_hex_object_id(object)) {
      failure = AppError::git_failed("Git returned an invalid branch target.");
      return;
    }
    if (ref.starts_with(kHeadsPrefix)) {
      tables.local[std::string(ref.substr(kHeadsPrefix.size()))] = object;
    } else if (ref.starts_with(tracking_prefix)) {
      tables.tracking[std::string(ref.substr(tracking_prefix.size()))] = object;
    }
  });
  if (failure) return std::unexpected(std::move(*failure));
  return tables;
}

// 0 when the branch is published (its head is in its remote-tracking branch), 1 when not.
Result<std::uint32_t> published_exit_code(const std::filesystem::path& repository,
                                          const std::string& head, const std::string& tracked) {
  GitOutput checked = VM_TRY(run_git(is_ancestor_run(repository, head, tracked)));
  // Other codes, such as git's failure on a missing object, pass through as values; the caller
  // must refuse them and not take them for "unpublished".
  return checked.exit_code;
}

}  // namespace

// Runs no fetch: "published" and every lease rest on the remote-tracking refs as they stand
// locally.
Result<StackPushPlan> compute_stack_push_plan(const std::filesystem::path& path,
                                              const std::string& branch,
                                              const std::string& remote_argument) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  VM_TRY(check_branch_ref_name(repository, branch));
  std::string remote = VM_TRY(check_remote_name(repository, remote_argument));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, remote));
  StackPushPlan plan;
  plan.branch = branch;
  plan.remote = remote;
  // The plan goes to the interface, which shows no password; the push names the remote.
  plan.push_url = text::mask_url_password(VM_TRY(single_push_url(repository, remote)));
  BranchTables tables = VM_TRY(read_branch_tables(repository, "refs/remotes/" + remote + "/"));

  auto local = tables.local.find(branch);
  if (local == tables.local.end()) {
    return std::unexpected(refused(fmt::format("Local branch `{}` does not exist.", branch)));
  }
  auto tracked = tables.tracking.find(branch);
  if (tracked == tables.tracking.end()) {
    return std::unexpected(refused(
        fmt::format("Fetch {}/{} before pushing it with rebased ancestors.", remote, branch)));
  }
  if (local->second == tracked->second) {
    return std::unexpected(
        refused(fmt::format("{} already matches {}/{}.", branch, remote, branch)));
  }

  // The candidates of each commit: the other local branches at it, by name.
  std::unordered_map<std::string_view, std::vector<std::string_view>> at_commit;
  // The views point into the strings of the local table, which must stay alive and unchanged while
  // this map is used. The requested branch is left out because it already opens the stack.
  for (const auto& [name, head] : tables.local) {
    if (name != branch) at_commit[head].push_back(name);
  }
  // Hash order is arbitrary. Sorting makes a second computation yield the same member order, which
  // the plan comparison needs, and settles which of several published branches at one commit
  // becomes the root.
  for (auto& [head, names] : at_commit) std::sort(names.begin(), names.end());

  std::string walked =
      VM_TRY(git_stdout(first_parent_ids_run(repository, local->second, kWalkedCommits + 1)));
  std::vector<StackPushBranch> stack = {{branch, local->second, tracked->second}};
  std::optional<std::string> root;
  std::size_t count = 0;
  std::string_view rest = walked;
  while (!rest.empty() && !root) {
    std::size_t end = rest.find('\n');
    std::string_view commit = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (commit.ends_with('\r')) commit.remove_suffix(1);
    if (commit.empty()) continue;
    // Commit 50,001 arrives with the count at 50,000 and is refused. A history of exactly 50,000
    // commits is walked to its end and, without a root, gets the refusal after the loop.
    if (count++ >= kWalkedCommits || !is_full_hex_object_id(commit)) {
      return std::unexpected(AppError::refused(
          "Stack history is invalid or exceeds the discovery limit. Push the branches "
          "individually."));
    }
    auto candidates = at_commit.find(commit);
    if (candidates == at_commit.end()) continue;
    // Held apart until every name at this commit is checked. If "a" is unpublished and "b" is
    // published at the same commit, "a" is gathered first, then "b" becomes the root and "a" is
    // dropped.
    std::vector<StackPushBranch> members;
    for (std::string_view name : candidates->second) {
      auto remote_target = tables.tracking.find(std::string(name));
      // Neither member nor root: nothing on the remote to compare with.
      if (remote_target == tables.tracking.end()) continue;
      std::string head(commit);
      std::uint32_t code = VM_TRY(published_exit_code(repository, head, remote_target->second));
      if (code == 1) {
        members.push_back({std::string(name), std::move(head), remote_target->second});
      } else if (code == 0) {
        // Those gathered at the root's own commit stay behind with it.
        root = std::string(name);
        break;
      } else {
        return std::unexpected(refused(
            "Could not verify the stack's published base. Fetch and review the branches again."));
      }
    }
    if (root) break;
    stack.insert(stack.end(), members.begin(), members.end());
    if (stack.size() > kStackBranches) {
      return std::unexpected(refused(
          "More than 100 branches were found in the stack. Push the branches individually."));
    }
  }
  if (!root) {
    return std::unexpected(
        refused("No already-published branch was found at the stack's root. Fetch and review "
                "the base branch before pushing the stack."));
  }
  // The lookup needs the root's name, so it comes before the move.
  plan.root_target = tables.local.at(*root);
  plan.root_branch = std::move(*root);
  // The walk gathers from the tip down; the plan lists from the root up, with the requested branch
  // last. Tip C, then B, then A becomes A, B, C.
  std::reverse(stack.begin(), stack.end());
  plan.branches = std::move(stack);
  return plan;
}

// Each refspec sends the recorded id, not the branch name, so a local branch that moves after
// planning does not alter what is pushed. Each lease expects the tracking id from the plan; as the
// push is atomic, one ref that has moved on the remote rejects them all.
GitArguments stack_push_arguments(const StackPushPlan& plan) {
  PushDescription push{.remote = plan.remote, .atomic = true, .exact_refs_only = true};
  for (const StackPushBranch& branch : plan.branches) {
    push.leases.push_back({"refs/heads/" + branch.branch, branch.remote_target});
    push.refspecs.push_back(fmt::format("{}:refs/heads/{}", branch.head, branch.branch));
  }
  return push_arguments(push);
}

// Branch order counts, and the size check keeps the indexing below in range. The fresh URL has its
// password masked, so the expected plan must carry the masked form.
bool stack_push_plan_matches(const contract::StackPushPlan& expected, const StackPushPlan& fresh) {
  if (expected.contract_version != 1 || expected.branch != fresh.branch ||
      expected.remote != fresh.remote || expected.push_url != fresh.push_url ||
      expected.root_branch != fresh.root_branch || expected.root_target != fresh.root_target ||
      expected.branches.size() != fresh.branches.size()) {
    return false;
  }
  for (std::size_t at = 0; at < fresh.branches.size(); ++at) {
    const contract::StackPushBranch& branch = expected.branches[at];
    if (fresh.branches[at] != StackPushBranch{branch.branch, branch.head, branch.remote_target}) {
      return false;
    }
  }
  return true;
}

Result<RemoteActionResult> execute_stack_push_work(const std::filesystem::path& path,
                                                   const contract::StackPushPlan& expected) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  // Taken before the plan is recomputed and kept in a local until the function returns, so another
  // holder of this lock cannot change the repository between comparison and push.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  StackPushPlan plan =
      VM_TRY(compute_stack_push_plan(repository, expected.branch, expected.remote));
  if (!stack_push_plan_matches(expected, plan)) {
    return std::unexpected(AppError::stale(
        "The stack, remote targets, or push destination changed. Review the stack push again."));
  }
  std::string output =
      VM_TRY(run_tracked_git_operation(repository, stack_push_arguments(plan), false));
  // Reached only when the push returned no error, so a failed push records neither the capability
  // nor a remote change.
  record_git_capability(
      "git_stacked_force_push", "supported",
      "Validated stack targets and completed an atomic push with explicit per-branch leases.");
  record_remote_change(repository);
  return finish_remote_action(repository, output);
}

}  // namespace vellumark
