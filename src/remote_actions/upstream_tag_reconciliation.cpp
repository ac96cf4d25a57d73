/*
 * Compares named local tags with what each remote holds and, for a plan handed back, moves the
 * local tags to that remote's objects. Planning turns names into full refs, reads the local
 * objects once and asks the remotes in batches. Reconciliation runs that same planning twice,
 * before and after fetching the objects, and goes on only while the result equals the plan it was
 * given. Reference changes come last, in a single transaction, so an error in any earlier step
 * leaves the tags where they were.
 */
#include "remote_actions/upstream_tag_reconciliation.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "errors/try.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_fetch.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_ls_remote.h"
#include "git_command/verbs/git_update_ref.h"
#include "history_actions/repository_write_lock.h"
#include "remote_actions/output_lines.h"
#include "remote_actions/remote_action_basics.h"
#include "remote_actions/remote_tag_cache.h"
#include "remote_actions/tag_push_steps.h"
#include "repository/inspect_repository.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

// Checked against the names as given, before duplicates are dropped, so 1,001 copies of one name
// are refused too.
constexpr std::size_t kMostNames = 1'000;
using remote_actions::kTagsPrefix;

using remote_actions::refused;

// Shared by the local and the remote reader. Both run before the ref transaction, which is what
// makes the message's promise true.
AppError unrecognized_object_id() {
  return AppError::git_failed("Unrecognized tag object ID; local tags were not changed.");
}

// Wanted ref to the object its local tag holds.
using LocalTags = std::map<std::string, std::string, std::less<>>;

// A wanted tag that does not exist locally is left out of the map rather than reported; the caller
// finds out by comparing sizes.
Result<LocalTags> read_local_tags(const std::filesystem::path& repository,
                                  const std::vector<std::string>& wanted) {
  GitOutput listed = VM_TRY(run_git_read(
      for_each_ref_run(repository, {{"refname", "objectname"}, "%00"}, {"refs/tags/"})));
  // These views borrow the strings in `wanted`, which must outlive the set.
  std::set<std::string_view> asked(wanted.begin(), wanted.end());
  LocalTags tags;
  // The line callback cannot return an error, so the first failure is kept here, later lines are
  // ignored, and it is returned after the loop.
  std::optional<AppError> failure;
  for_each_output_line(listed.stdout_bytes, [&](std::string_view line) {
    if (failure) return;
    std::size_t nul = line.find('\0');
    if (nul == std::string_view::npos) {
      failure =
          AppError::git_failed("Unrecognized local tag response; local tags were not changed.");
      return;
    }
    std::string_view ref = line.substr(0, nul);
    std::string_view object = line.substr(nul + 1);
    if (!asked.contains(ref)) return;
    // Objects are compared as text later, so both sides must be full ids: an abbreviated one would
    // look like a changed tag.
    if (!is_full_hex_object_id(object)) {
      failure = unrecognized_object_id();
    } else if (!tags.emplace(std::string(ref), std::string(object)).second) {
      failure = AppError::git_failed("Duplicate local tag response; local tags were not changed.");
    }
  });
  if (failure) return std::unexpected(std::move(*failure));
  return tags;
}

// The wanted tags one remote holds at another object than the local one, sorted by name.
Result<std::vector<ChangedTag>> changed_on_remote(const std::filesystem::path& repository,
                                                  const std::string& remote,
                                                  const ArgumentBatches& batches,
                                                  const LocalTags& local, TagCheckRun who) {
  std::vector<ChangedTag> changed;
  for (const std::vector<std::string>& batch : batches) {
    // The check the program makes on its own asks git's own upload-pack, whatever the remote
    // names, without prompts and without the repository's SSH command.
    const bool automatic = who == TagCheckRun::Automatic;
    GitRun run = remote_tag_refs_run(repository, remote, batch, automatic);
    run.automatic = automatic;
    GitOutput listed = VM_TRY(run_git_read(run));
    // What is still unanswered in this batch. A ref left over at the end is a tag the remote
    // lacks, which counts neither as a change nor as an error.
    std::set<std::string_view> pending(batch.begin(), batch.end());
    std::optional<AppError> failure;
    for_each_output_line(listed.stdout_bytes, [&](std::string_view line) {
      if (failure) return;
      // Expects an object id and a ref. A peeled entry such as refs/tags/v1^{} was never asked
      // for, so it would fail the whole reading.
      std::vector<std::string_view> words = words_of(line);
      // A ref not asked for, or reported twice, is an answer this code does not understand.
      if (words.size() != 2 || pending.erase(words[1]) == 0) {
        failure =
            AppError::git_failed("Unrecognized remote tag response; local tags were not changed.");
        return;
      }
      if (!is_full_hex_object_id(words[0])) {
        failure = unrecognized_object_id();
        return;
      }
      // The lookup needs no end check: the ref came from the batch, and the caller has already
      // made sure that each wanted ref has a local entry.
      const std::string& local_object = local.find(words[1])->second;
      if (words[0] != local_object) {
        changed.push_back({std::string(words[1].substr(kTagsPrefix.size())), local_object,
                           std::string(words[0])});
      }
    });
    if (failure) return std::unexpected(std::move(*failure));
  }
  // plan_is_current compares tags position by position, so the order must not depend on how the
  // remote answered.
  std::sort(changed.begin(), changed.end(),
            [](const ChangedTag& a, const ChangedTag& b) { return a.name < b.name; });
  return changed;
}

bool plan_is_current(const contract::TagReconciliationPlan& plan,
                     const std::vector<TagReconciliationPlan>& computed) {
  if (plan.contract_version != 1) return false;
  // The sizes are compared before any indexing. A plan naming v1 twice is never current: the names
  // are deduplicated when recomputed, so at most one fresh tag faces two planned ones.
  return std::ranges::any_of(computed, [&](const TagReconciliationPlan& fresh) {
    if (fresh.remote != plan.remote || fresh.fetch_url != plan.fetch_url ||
        fresh.tags.size() != plan.tags.size()) {
      return false;
    }
    for (std::size_t at = 0; at < fresh.tags.size(); ++at) {
      const contract::ChangedTag& tag = plan.tags[at];
      if (fresh.tags[at] != ChangedTag{tag.name, tag.local_target, tag.remote_target}) {
        return false;
      }
    }
    return true;
  });
}

// A run written to the git operation log with its outcome, as a user operation.
GitRun logged_run(const std::filesystem::path& repository, GitArguments arguments) {
  GitRun run = repository_run(repository, std::move(arguments));
  run.logging = GitLogging::Checked;
  return run;
}

Result<void> fetch_objects(const std::filesystem::path& repository, const std::string& remote,
                           const ArgumentBatches& batches) {
  for (const std::vector<std::string>& batch : batches) {
    // No refmap and no tags: the objects arrive and no ref moves.
    GitRun run = logged_run(repository, fetch_objects_arguments(remote, batch));
    // A fetch waits for the network; it may take as long as a change.
    run.deadline = kGitChangeDeadline;
    VM_TRY(run_git_checked(run));
  }
  return {};
}

Result<void> verify_objects(const std::filesystem::path& repository,
                            const std::vector<std::string>& targets) {
  // One id per line; the answers are matched to `targets` by position, so both must keep the same
  // order.
  std::string input;
  for (const std::string& target : targets) input += target + "\n";
  GitRun run = batch_type_run(repository, input);
  run.logging = GitLogging::Checked;
  GitOutput checked = VM_TRY(run_git_checked(run));
  std::vector<std::string_view> lines;
  for_each_output_line(checked.stdout_bytes, [&](std::string_view line) { lines.push_back(line); });
  static const std::set<std::string_view> kTypes = {"tag", "commit", "tree", "blob"};
  // Equal counts keep `targets[at]` in range below, and the loop stops at the first line that does
  // not match.
  bool whole = lines.size() == targets.size();
  for (std::size_t at = 0; whole && at < lines.size(); ++at) {
    std::vector<std::string_view> words = words_of(lines[at]);
    // Git answers an absent object with its id and "missing", which is also two words, so the type
    // has to be checked as well.
    whole = words.size() == 2 && words[0] == targets[at] && kTypes.contains(words[1]);
  }
  if (!whole) {
    return std::unexpected(AppError::git_failed(
        "Could not verify all fetched tag objects; local tags were not changed."));
  }
  return {};
}

}  // namespace

Result<std::vector<TagReconciliationPlan>> compute_changed_upstream_tags(
    const std::filesystem::path& path, const std::vector<std::string>& names, TagCheckRun who) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  if (names.empty() || names.size() > kMostNames) {
    return std::unexpected(refused("Expected between 1 and 1,000 rejected tags."));
  }
  std::set<std::string> unique;
  for (const std::string& name : names) unique.insert(std::string(kTagsPrefix) + name);
  std::vector<std::string> wanted(unique.begin(), unique.end());
  LocalTags local = VM_TRY(read_local_tags(repository, wanted));
  // The map holds nothing but wanted refs, so equal sizes mean all were found. Names v1, v1 and v2
  // give two wanted refs; if v2 is gone, 1 differs from 2 and the call is refused.
  if (local.size() != wanted.size()) {
    return std::unexpected(refused(
        "A rejected tag is invalid or no longer exists locally. Fetch again before reconciling."));
  }
  ArgumentBatches batches = VM_TRY(batch_tag_arguments(wanted));
  std::vector<TagReconciliationPlan> plans;
  // All remotes are asked, even when reconciling with one, so a remote that cannot be read fails
  // the whole call.
  for (const RepositoryRemote& remote : snapshot.remotes) {
    std::vector<ChangedTag> changed =
        VM_TRY(changed_on_remote(repository, remote.name, batches, local, who));
    // Skipped before the URL check, so a missing fetch URL matters only for a remote whose tags
    // differ.
    if (changed.empty()) continue;
    if (!remote.fetch_url || remote.fetch_url->empty()) {
      return std::unexpected(
          refused("The remote fetch URL is unavailable; local tags were not changed."));
    }
    plans.push_back({remote.name, *remote.fetch_url, std::move(changed)});
  }
  return plans;
}

Result<ChangedUpstreamTags> query_changed_upstream_tags_work(
    const std::filesystem::path& repository, const std::vector<std::string>& names) {
  return ChangedUpstreamTags{
      VM_TRY(compute_changed_upstream_tags(repository, names, TagCheckRun::Automatic))};
}

Result<RemoteActionResult> reconcile_upstream_tags_work(
    const std::filesystem::path& path, const contract::TagReconciliationPlan& plan) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  const std::filesystem::path repository = snapshot.path;
  // Taken before the first check and held until the function returns, so both checks and the
  // transaction run under one lock.
  RepositoryWriteLock write_lock = VM_TRY(RepositoryWriteLock::acquire(repository));
  std::vector<std::string> names;
  names.reserve(plan.tags.size());
  for (const contract::ChangedTag& tag : plan.tags) names.push_back(tag.name);
  if (!plan_is_current(
          plan, VM_TRY(compute_changed_upstream_tags(repository, names, TagCheckRun::User)))) {
    return std::unexpected(AppError::stale(
        "The tags or remote changed. Fetch again and review the new targets before reconciling."));
  }
  // Several tags may share one upstream object; each object is fetched and verified once.
  std::set<std::string> unique;
  for (const contract::ChangedTag& tag : plan.tags) unique.insert(tag.remote_target);
  std::vector<std::string> targets(unique.begin(), unique.end());
  VM_TRY(fetch_objects(repository, plan.remote, VM_TRY(batch_tag_arguments(targets))));
  VM_TRY(verify_objects(repository, targets));
  // The fetch can take long, and a tag may move on either side meanwhile, so the plan is checked
  // again right before the refs change.
  if (!plan_is_current(
          plan, VM_TRY(compute_changed_upstream_tags(repository, names, TagCheckRun::User)))) {
    return std::unexpected(AppError::stale(
        "The tags or remote changed during reconciliation. Fetch again to review them; "
        "local tags were not replaced."));
  }
  // One transaction: every tag moves from the object the plan saw, or none does.
  std::string input;
  // Each line gives the ref, the new object and the expected old one: v1 moving from A to B
  // becomes "update refs/tags/v1 B A", and git rejects it if v1 no longer holds A.
  for (const contract::ChangedTag& tag : plan.tags) {
    input +=
        fmt::format("update refs/tags/{} {} {}\n", tag.name, tag.remote_target, tag.local_target);
  }
  GitRun transaction = logged_run(repository, ref_transaction_arguments(kReconcileReflogMessage));
  transaction.input = input;
  VM_TRY(run_git_checked(transaction));
  // Reached only once the transaction has succeeded, since a failed run returns above; the
  // evidence and the cache reset therefore describe a change that was made.
  record_git_capability("git_tag_reconciliation", "supported",
                        "Validated exact local and remote tag objects and reconciled local refs "
                        "in one guarded transaction.");
  invalidate_remote_tags_cache(repository);
  return finish_remote_action(repository,
                              fmt::format("Reconciled {} local {} with {}.", plan.tags.size(),
                                          plan.tags.size() == 1 ? "tag" : "tags", plan.remote));
}

}  // namespace vellumark
