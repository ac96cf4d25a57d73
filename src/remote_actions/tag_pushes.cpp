/*
 * Carries out the tag pushes and the deletions of remote tags and branches that a user asks for.
 * Each writing action first checks that the repository and the remote allow it, then takes the
 * repository write lock and holds it until the action has returned its result. Single refs go
 * through one shared push helper, while groups of tags are first narrowed to those the remote
 * needs and then pushed one by one. Pushing the tags of a commit takes two calls: a query builds a
 * plan, and the push accepts that plan only if a new query gives the same one.
 */
#include "remote_actions/tag_pushes.h"

#include <functional>
#include <set>

#include <fmt/format.h>

#include "branch_actions/branch_helpers.h"
#include "errors/try.h"
#include "git_command/tracked_git_operation.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_push.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history_actions/repository_write_lock.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_names.h"
#include "remote_actions/remote_tag_cache.h"
#include "remote_actions/sync_branch_steps.h"
#include "remote_actions/tag_push_steps.h"
#include "repository/inspect_repository.h"
#include "text/unicode_space.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using remote_actions::refused;

// One push of a ref's change; a success appends the entry that cannot be undone.
Result<RemoteActionResult> push_one(const std::filesystem::path& repository,
                                    const std::string& remote, std::string refspec,
                                    bool tags_changed) {
  // A failed push returns before the undo record is written, so that record stands only for a push
  // git reported as successful.
  Result<std::string> output = run_tracked_git_operation(
      repository, push_arguments({.remote = remote, .refspecs = {std::move(refspec)}}), false);
  if (!output) return std::unexpected(std::move(output.error()));
  if (tags_changed) invalidate_remote_tags_cache(repository);
  record_remote_change(repository);
  return finish_remote_action(repository, *output);
}

// Deletes the ref on the remote once its name passed the check.
Result<RemoteActionResult> delete_on_remote(
    const std::filesystem::path& path, const std::string& remote, const std::string& ref,
    const std::function<Result<void>(const std::filesystem::path&)>& check_name) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  // The snapshot's path, not the caller's, is used for the git runs from here on.
  const std::filesystem::path repository = snapshot.path;
  // The name is checked before the refspec is built from it, and before the lock is taken, so a
  // bad name is refused without waiting for other writers.
  VM_TRY(check_name(repository));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, remote));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // A refspec with an empty source deletes its destination: ":refs/tags/v1" removes v1 on the
  // remote. The last argument makes only tag deletions clear the tag cache.
  return push_one(repository, remote, ":" + ref, ref.starts_with("refs/tags/"));
}

// Returned together so that callers go on with the checked path and the trimmed name, not with
// their raw arguments.
struct TrimmedRemote {
  std::filesystem::path repository;
  std::string remote;
};

// The repository may push, and the remote, trimmed, is one of its remotes.
Result<TrimmedRemote> trimmed_configured_remote(const std::filesystem::path& path,
                                                const std::string& remote_argument) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  std::string remote = VM_TRY(check_remote_name(snapshot.path, remote_argument));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, remote));
  return TrimmedRemote{snapshot.path, std::move(remote)};
}

// Tags are compared by position, so the same tags in another order count as a change. The size
// test comes first and keeps the indexing below within both lists.
bool same_tags(const contract::TagsOnCommitPlan& expected, const TagsOnCommitPlan& fresh) {
  if (expected.contract_version != 1 || expected.commit != fresh.commit ||
      expected.tags.size() != fresh.tags.size()) {
    return false;
  }
  for (std::size_t at = 0; at < fresh.tags.size(); ++at) {
    if (expected.tags[at].name != fresh.tags[at].name ||
        expected.tags[at].object != fresh.tags[at].object) {
      return false;
    }
  }
  return true;
}

}  // namespace

Result<RemoteActionResult> push_tag_work(const std::filesystem::path& path, const std::string& tag,
                                         const std::optional<std::string>& remote) {
  RepositorySnapshot snapshot = VM_TRY(ensure_remote_action_allowed(path));
  const std::filesystem::path repository = snapshot.path;
  // Checked before it is resolved: "v1^{tree}" or "v1:x" would resolve and build a refspec
  // of something else.
  VM_TRY(check_tag_ref_name(repository, tag));
  const std::string ref = "refs/tags/" + tag;
  // Tested up front so that a missing tag is refused by name instead of surfacing as a failed
  // push.
  if (!VM_TRY(resolve_optional_revision(repository, ref))) {
    return std::unexpected(refused(fmt::format("local tag `{}` does not exist", tag)));
  }
  // A missing or blank remote falls back to the only one configured; with none or several, the
  // call is refused.
  std::string target = remote && !trim_unicode_space(*remote).empty()
                           ? *remote
                           : VM_TRY(sole_remote_for_push(snapshot));
  VM_TRY(branch_actions::ensure_remote_configured(snapshot, target));
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // Full names on both sides keep the push on the tag even when a branch has the same name.
  return push_one(repository, target, ref + ":" + ref, true);
}

Result<TagsOnCommitPlan> query_tags_on_commit_work(const std::filesystem::path& path,
                                                   const std::string& commit) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  // Branch names and shortened ids are turned away before git sees them, so the plan always
  // carries an id that cannot come to mean another commit.
  if (!is_full_hex_object_id(commit)) {
    return std::unexpected(refused("a full commit ID is required"));
  }
  GitOutput verified =
      VM_TRY(run_git_checked(verify_revision_run(repository, commit + "^{commit}", false)));
  // An upper-case id or a tag object's id peels to another text.
  if (trim_unicode_space(verified.stdout_bytes) != commit) {
    return std::unexpected(refused("selected object is not a commit"));
  }
  // The object listed is the one the ref holds, so for an annotated tag it is the id of the tag
  // object and differs from the commit.
  GitOutput listed = VM_TRY(
      run_git_read(tags_pointing_at_run(repository, commit, {{"refname:strip=2", "objectname"}})));
  TagsOnCommitPlan plan;
  plan.commit = commit;
  std::optional<AppError> failure;
  for_each_output_line(listed.stdout_bytes, [&](std::string_view line) {
    if (failure) return;
    auto sides = split_at_tab(line);
    if (!sides) {
      failure = AppError::git_failed("Git returned an invalid tag target");
      return;
    }
    // A listing of exactly kTagsOnCommitLimit tags passes and one more fails the query. The list
    // is never cut short, as a plan missing some tags would look complete to the user.
    if (sides->first.empty() || !is_full_hex_object_id(sides->second) ||
        plan.tags.size() == kTagsOnCommitLimit) {
      failure = AppError::git_failed("Git returned invalid or too many tags on this commit");
      return;
    }
    std::string name(sides->first);
    // Listed names go through the same check as typed ones, because a ref name that git accepts
    // may still begin with "-". One such tag fails the whole plan.
    if (Result<void> checked = check_tag_ref_name(repository, name); !checked) {
      failure = std::move(checked.error());
      return;
    }
    plan.tags.push_back({std::move(name), std::string(sides->second)});
  });
  if (failure) return std::unexpected(std::move(*failure));
  return plan;
}

Result<TagsOnCommitPushResult> push_tags_on_commit_work(const std::filesystem::path& path,
                                                        const contract::TagsOnCommitPlan& expected,
                                                        const std::string& remote_argument) {
  TrimmedRemote target = VM_TRY(trimmed_configured_remote(path, remote_argument));
  const std::filesystem::path& repository = target.repository;
  const std::string& remote = target.remote;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // The plan is computed again with the lock held, so the comparison and the pushes that follow
  // are not interleaved with another holder of that lock.
  TagsOnCommitPlan plan = VM_TRY(query_tags_on_commit_work(repository, expected.commit));
  // Fewer than two tags is also reported as stale, even if both plans agree.
  if (!same_tags(expected, plan) || plan.tags.size() < 2) {
    return std::unexpected(
        AppError::stale("tags on this commit changed; reopen the tag menu before pushing"));
  }
  // Narrowing to the tags that some push URL needs means a retry after a partial failure does not
  // push again what already arrived.
  std::vector<TagPushTarget> missing = VM_TRY(select_tags_to_push(repository, remote, plan.tags));
  TagPushOutcome pushed;
  // With nothing missing, no push is made and no undo entry is written; the outcome stays at zero
  // pushes with empty output, and the call still succeeds.
  if (!missing.empty()) pushed = VM_TRY(push_tags_individually(repository, remote, missing));
  // Each push has already cleared the cache, so this one matters when nothing was missing and the
  // remote was only read.
  invalidate_remote_tags_cache(repository);
  if (pushed.pushed > 0) {
    record_git_capability(
        "git_push_tags_on_commit", "supported",
        "Validated local tag objects and pushed the selected commit\u2019s tags individually.");
  }
  RemoteActionResult finished = VM_TRY(finish_remote_action(repository, pushed.output));
  // The last field counts tags the remote already held. With five tags in the plan and three
  // missing, the result is 3 pushed and 2 present; a failed push would have returned earlier.
  return TagsOnCommitPushResult{std::move(finished.repository), std::move(finished.output),
                                pushed.pushed, plan.tags.size() - pushed.pushed};
}

Result<RemoteActionResult> push_scoped_tags_work(const std::filesystem::path& path,
                                                 const std::string& remote_argument) {
  TrimmedRemote target = VM_TRY(trimmed_configured_remote(path, remote_argument));
  const std::filesystem::path& repository = target.repository;
  const std::string& remote = target.remote;
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  // Only names are compared here: a recent tag the remote holds at another object is left alone,
  // in contrast to select_tags_to_push.
  std::set<std::string> on_remote = VM_TRY(list_remote_tag_names(repository, remote));
  std::vector<std::string> names;
  for (RecentTag& tag : VM_TRY(list_recent_local_tags(repository))) {
    if (!on_remote.contains(tag.name)) names.push_back(std::move(tag.name));
  }
  // Having no new recent tags is a success with empty output, not a refusal.
  if (names.empty()) return finish_remote_action(repository, "");
  // Resolved after the filter, so a tag already on the remote cannot fail the action by vanishing
  // locally.
  std::vector<TagPushTarget> targets = VM_TRY(resolve_tag_push_targets(repository, names));
  TagPushOutcome pushed = VM_TRY(push_tags_individually(repository, remote, targets));
  return finish_remote_action(repository, pushed.output);
}

Result<RemoteActionResult> delete_remote_tag_work(const std::filesystem::path& path,
                                                  const std::string& tag,
                                                  const std::string& remote) {
  // The check is passed as a callback because it needs the inspected repository path, which is
  // known only inside the helper.
  return delete_on_remote(path, remote, "refs/tags/" + tag, [&](const auto& repository) {
    return check_tag_ref_name(repository, tag);
  });
}

Result<RemoteActionResult> delete_remote_branch_work(const std::filesystem::path& path,
                                                     const std::string& branch,
                                                     const std::string& remote) {
  // The full ref deletes the branch even where a remote tag shares its name.
  return delete_on_remote(path, remote, "refs/heads/" + branch, [&](const auto& repository) {
    // Branches use their own name check, and the refs/heads/ prefix leaves the tag cache
    // untouched.
    return check_branch_ref_name(repository, branch);
  });
}

}  // namespace vellumark
