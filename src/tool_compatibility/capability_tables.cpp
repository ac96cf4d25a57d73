/*
 * Holds the fixed tables of features the application relies on in git, Claude Code, Codex and the
 * GitHub CLI, and hands them out as read-only spans. The report code walks a table in order and
 * turns each entry into one result row, so the order here is the order shown. An entry's id is the
 * key that ties it to recorded evidence and to its hint text, while the label is for display.
 * Everything is built at compile time, so no call has to come first.
 */
#include "tool_compatibility/capability_tables.h"

#include <array>

namespace vellumark {
namespace {

// Shared by the git rows alone. With version 2.16.9 a row that has no evidence is reported as
// unsupported with "Requires version 2.17.0 or newer."; exactly 2.17.0 passes, because the test is
// a strict less-than.
constexpr ToolVersion kGitMinimum{2, 17, 0};

// The flag goes straight into evidence_decides. The empty braces leave the list of incompatible
// ranges empty, so for these rows the minimum is the sole version rule.
constexpr CapabilitySpec git_row(std::string_view id, std::string_view label, bool evidence) {
  return CapabilitySpec{kGitMinimum, id, label, {}, evidence};
}

// With no minimum and no ranges, no version can make such a row unsupported. Until evidence is
// recorded it stays unverified, since evidence_decides is true.
constexpr CapabilitySpec row(std::string_view id, std::string_view label) {
  return CapabilitySpec{std::nullopt, id, label, {}, true};
}

// Named values for git_row's last argument: kEvidence rows wait for a recorded outcome, kVersion
// rows are settled by the version number even when evidence exists.
constexpr bool kEvidence = true;
constexpr bool kVersion = false;

// Two id spellings matter outside the table: the "git_" prefix selects the general git hint in
// pending_capability_detail, and evaluate_capability_status compares against
// "git_status_porcelain_v2" literally. Renaming an id here without those places changes the
// reported text.
constexpr std::array kGit{
    git_row("git_move_worktree_changes", "Move uncommitted changes between worktrees", kEvidence),
    git_row("git_branch_worktree_delete", "Delete branches with their linked worktrees", kEvidence),
    git_row("git_squash_autostash", "Preserve local changes while squashing", kEvidence),
    git_row("git_rebase_autostash", "Preserve local changes while rebasing", kEvidence),
    git_row("git_squash_below_head", "Squash commits below HEAD", kEvidence),
    git_row("git_github_ssh", "GitHub SSH access", kEvidence),
    git_row("git_github_ssh_system_identity", "Identify the system SSH public key", kEvidence),
    git_row("git_repository_inspection", "Basic repository access", kEvidence),
    git_row("git_push_tags_on_commit", "Push all tags on a commit", kEvidence),
    git_row("git_untrack_paths", "Untrack files while keeping local copies", kEvidence),
    git_row("git_index_snapshot_batch", "Batched index snapshots for undo", kEvidence),
    git_row("git_recovery_skip_hooks", "Continue an operation without Git hooks", kEvidence),
    git_row("git_stacked_force_push", "Atomic force push with rebased ancestors", kEvidence),
    git_row("git_history_author_identity", "Current Git author history filter", kEvidence),
    git_row("git_pr_worktree", "Pull request fetch and worktree creation", kVersion),
    git_row("git_workflow_branch_preflight", "Workflow branch push check", kVersion),
    git_row("git_selected_history_actions", "Selected commit cherry-pick and rebase", kVersion),
    git_row("git_status_porcelain_v2", "Workspace status", kVersion),
    git_row("git_tag_reconciliation", "Reconcile changed upstream tags", kEvidence),
    git_row("git_branch_upstream", "Configure existing or unpublished upstream branches",
            kEvidence),
    git_row("git_branch_upstream_reset", "Reset local branches to a selected upstream", kEvidence),
    git_row("git_worktree_list", "Worktree listing", kVersion),
    git_row("git_worktree_branch_pull", "Pull branches in their checked-out worktrees", kEvidence),
    git_row("git_worktree_manage", "Worktree creation and removal", kVersion),
    git_row("git_tracking_reflogs", "Automatic branch updates", kVersion),
};

// probe_claude_compatibility records its outcome under "claude_handshake"; the two spellings must
// stay equal, or the check's result would not reach this row.
constexpr std::array kClaude{
    row("claude_mcp_status", "Claude MCP server status"),
    row("claude_mcp_reconnect", "Claude MCP server reconnection"),
    row("claude_mcp_toggle", "Claude MCP server enable/disable"),
    row("claude_scheduled_wakeup", "Claude scheduled wakeup status"),
    row("claude_task_notifications", "Claude task completion notifications"),
    row("claude_handshake", "Temporary session check"),
    row("claude_session", "Claude Code session protocol"),
};

// "codex_handshake" is likewise the key that probe_codex_compatibility records under. The other
// rows have no hint of their own and show the session text while they are pending.
constexpr std::array kCodex{
    row("codex_handshake", "App-server handshake"), row("codex_session", "Codex session protocol"),
    row("codex_models", "Model listing"),           row("codex_rate_limits", "Rate limits"),
    row("codex_skills", "Skills listing"),
};

// "gh_auth_status" is the row that probe_gh_compatibility fills in. Several other ids are keys in
// kPendingDetails, so a rename has to be made in both places.
constexpr std::array kGh{
    row("gh_pr_creation_options", "GitHub pull request creation options"),
    row("gh_pr_create", "GitHub pull request creation"),
    row("gh_auth_status", "github.com authentication status"),
    row("gh_api_json", "GitHub REST API JSON"),
    row("gh_workflow_tags", "GitHub workflow tag choices"),
    row("gh_workflow_environments", "GitHub repository workflow environments"),
    row("gh_workflow_definition", "GitHub workflow definition"),
    row("gh_workflow_dispatch", "GitHub workflow dispatch"),
    row("gh_workflow_cancel", "GitHub workflow cancellation"),
    row("gh_workflow_rerun", "GitHub workflow rerun"),
    row("gh_workflow_run_details", "GitHub workflow run details"),
    row("gh_workflow_rerun_failed", "GitHub failed workflow jobs rerun"),
    row("gh_workflow_job_log", "GitHub workflow job logs"),
    row("gh_global_pr_search_graphql", "GitHub global pull request search"),
    row("gh_merged_pr_updates_graphql", "GitHub incremental merged pull request updates"),
    row("gh_merged_pr_markers_graphql", "GitHub merged pull request markers"),
    row("gh_repository_pr_search_graphql", "GitHub repository pull request search"),
    row("gh_pr_files", "GitHub pull request files and diffs"),
    row("gh_pr_details", "GitHub pull request details and unresolved threads"),
    row("gh_pr_linked_issues", "GitHub pull request linked issues"),
    row("gh_pr_comparison_graphql", "GitHub pull request branch comparison"),
};

}  // namespace

// These words are also what probe_gh_compatibility passes on as the recorded status, so changing
// one affects more than display.
std::string_view capability_support_name(CapabilitySupport support) {
  switch (support) {
    case CapabilitySupport::supported:
      return "supported";
    case CapabilitySupport::unsupported:
      return "unsupported";
    case CapabilitySupport::unverified:
      return "unverified";
    case CapabilitySupport::disabled:
      return "disabled";
    case CapabilitySupport::missing:
      return "missing";
  }
  // Reached only when the value is none of the enumerators. "unverified" is the answer that claims
  // nothing about the tool.
  return "unverified";
}

// The spans refer to arrays with static storage, so callers may keep them for the life of the
// program without copying.
std::span<const CapabilitySpec> git_capabilities() { return kGit; }
std::span<const CapabilitySpec> claude_capabilities() { return kClaude; }
std::span<const CapabilitySpec> codex_capabilities() { return kCodex; }
std::span<const CapabilitySpec> gh_capabilities() { return kGh; }

}  // namespace vellumark
