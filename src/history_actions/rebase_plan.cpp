/*
 * Works out what moving a starting commit onto a target would do. Both entry points check the
 * names, pass the gate for history actions, settle the starting commit (HEAD or a branch tip) and
 * leave the rest to compute_rebase_plan. There, ancestry in both directions picks the kind, and
 * the kind picks the range whose files and commits the plan lists.
 */
#include "history_actions/rebase_plan.h"

#include "branch_actions/branch_helpers.h"
#include "history/inspection/commit_resolution.h"
#include "history_actions/history_action_git.h"
#include "history_actions/merge_plan.h"
#include "history_actions/preflight.h"
#include "history_actions/previews.h"
#include "text/unicode_space.h"

namespace vellumark {

// An empty result is not refused here, so callers follow up with require_rebase_name.
Result<std::string> trimmed_rebase_name(const std::string& text) {
  std::string trimmed(trim_unicode_space(text));
  if (trimmed.starts_with('-')) return std::unexpected(revision_looks_like_option(trimmed));
  return trimmed;
}

Result<void> require_rebase_name(const std::string& trimmed, const char* empty_refusal) {
  if (trimmed.empty()) return std::unexpected(refusal(empty_refusal));
  return {};
}

Result<std::string> resolve_local_branch_commit(const std::filesystem::path& repository,
                                                const std::string& branch) {
  // The full ref name keeps a tag of the same name from being taken for the branch.
  return branch_actions::resolve_commit_oid(repository, "refs/heads/" + branch);
}

Result<RebasePlan> compute_rebase_plan(const std::filesystem::path& repository,
                                       const std::string& head, const std::string& target_name) {
  RebasePlan plan;
  plan.head = head;
  plan.target_name = target_name;
  plan.target = VM_TRY(branch_actions::resolve_commit_oid(repository, target_name));
  plan.merge_base = VM_TRY(read_merge_base(repository, head, plan.target,
                                           "the histories to rebase have no common commit"));
  plan.subject = VM_TRY(read_commit_subject(repository, plan.target));
  // When head is the target, or already contains it, the kind, files and commits keep their
  // defaults.
  if (head != plan.target) {
    bool target_contained = VM_TRY(branch_actions::is_ancestor(repository, plan.target, head));
    bool head_contained = VM_TRY(branch_actions::is_ancestor(repository, head, plan.target));
    if (!target_contained) {
      plan.kind = head_contained ? RebasePlanKind::FastForward : RebasePlanKind::Rebase;
      // With base B, head C and target D on separate lines the range is B to C, the commits to
      // replay. If C is an ancestor of D it is C to D, the commits a fast-forward brings in.
      const std::string& from = head_contained ? head : plan.merge_base;
      const std::string& to = head_contained ? plan.target : head;
      CommitDiffPreview preview = VM_TRY(preview_commit_diff(repository, from, to));
      plan.files = std::move(preview.files);
      plan.additions = preview.additions;
      plan.deletions = preview.deletions;
      plan.commits = VM_TRY(list_range_commits(repository, from, to));
    }
  }
  plan.dirty_paths = VM_TRY(list_dirty_paths(repository));
  return plan;
}

Result<RebasePlan> plan_rebase_work(const std::filesystem::path& path, const std::string& target) {
  std::string target_name = VM_TRY(trimmed_rebase_name(target));
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  // Asked after the gate, so a repository that allows no history action is reported before an
  // empty name.
  VM_TRY(require_rebase_name(target_name, kNoTargetRefusal));
  std::string head = VM_TRY(read_head_commit(snapshot.path));
  return compute_rebase_plan(snapshot.path, head, target_name);
}

Result<RebasePlan> plan_rebase_branch_work(const std::filesystem::path& path,
                                           const std::string& branch, const std::string& target) {
  std::string branch_name = VM_TRY(trimmed_rebase_name(branch));
  std::string target_name = VM_TRY(trimmed_rebase_name(target));
  RepositorySnapshot snapshot = VM_TRY(ensure_history_actions_allowed(path));
  // The branch comes before the target, so with both empty the user is asked for the branch first.
  VM_TRY(require_rebase_name(branch_name, kNoBranchRefusal));
  VM_TRY(require_rebase_name(target_name, kNoTargetRefusal));
  std::string tip = VM_TRY(resolve_local_branch_commit(snapshot.path, branch_name));
  return compute_rebase_plan(snapshot.path, tip, target_name);
}

}  // namespace vellumark
