#pragma once

// The plans and results of the commit actions, each described once for the one writer and the
// interface's types.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/commit_person.h"
#include "history/inspection/changed_file.h"
#include "history/inspection/inspection_records.h"
#include "records/record_fields.h"
#include "repository/repository_records.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct PlannedCommit {
  std::string id;
  std::string subject;
  bool operator==(const PlannedCommit&) const = default;
};

// The lists a plan sends are capped, so that a reset far back never hands the window hundreds
// of megabytes; the counts always tell the whole.
inline constexpr std::size_t kPlanCommitLimit = 1'000;
inline constexpr std::size_t kPlanFileLimit = 5'000;

struct ResetPlan {
  std::string target;
  std::string head;
  std::string subject;
  std::vector<PlannedCommit> commits;  // newest first, at most kPlanCommitLimit
  std::vector<ChangedFile> files;      // at most kPlanFileLimit
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::vector<std::string> dirty_paths;
  bool target_reachable_from_head = false;
  std::string recovery_command;
  std::uint64_t commit_count = 0;  // every commit the branch leaves behind
  std::uint64_t file_count = 0;    // every file that differs
  // The local changes the plan saw, as worktree_fingerprint gives them: a hard reset runs only
  // over these.
  std::string worktree_fingerprint;
  bool operator==(const ResetPlan&) const = default;
};

enum class PickAction { Revert, CherryPick };

// The plan of reverting or cherry-picking one commit; the two differ only in their name and
// in the key of `reachable`.
template <PickAction Action>
struct PickPlan {
  std::string commit;
  std::string head;
  std::string subject;
  std::vector<std::string> parents;
  std::optional<std::uint64_t> mainline;
  std::vector<ChangedFile> files;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::vector<std::string> dirty_paths;
  bool reachable = false;  // the commit is HEAD or an ancestor of HEAD
  bool operator==(const PickPlan&) const = default;
};
using RevertPlan = PickPlan<PickAction::Revert>;
using CherryPickPlan = PickPlan<PickAction::CherryPick>;

struct CherryPickSelectionPlan {
  std::string head;
  std::vector<CherryPickPlan> commits;  // in the order they will be picked
  bool operator==(const CherryPickSelectionPlan&) const = default;
};

struct FastForwardPlan {
  std::string target;
  std::string head;
  std::string branch;
  std::string subject;
  std::vector<PlannedCommit> commits;
  std::vector<ChangedFile> files;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::vector<std::string> dirty_paths;
  bool fast_forward_possible = false;
  std::uint64_t commit_count = 0;  // every commit the fast-forward brings in
  std::uint64_t file_count = 0;    // every file that changes
};

enum class MergePlanKind { AlreadyUpToDate, FastForward, MergeCommit, Conflict };

constexpr std::string_view merge_plan_kind_text(MergePlanKind kind) {
  switch (kind) {
    case MergePlanKind::AlreadyUpToDate:
      return "alreadyUpToDate";
    case MergePlanKind::FastForward:
      return "fastForward";
    case MergePlanKind::MergeCommit:
      return "mergeCommit";
    case MergePlanKind::Conflict:
      return "conflict";
  }
  return "";
}

struct MergePlan {
  std::string target;
  std::string target_name;
  std::string head;
  std::string merge_base;
  std::string subject;
  MergePlanKind kind = MergePlanKind::AlreadyUpToDate;
  std::vector<PlannedCommit> commits;  // oldest first: the newest kPlanCommitLimit of them
  std::vector<ChangedFile> files;      // at most kPlanFileLimit
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::vector<std::string> dirty_paths;
  std::uint64_t commit_count = 0;  // every commit the merge brings in
  std::uint64_t file_count = 0;    // every file the merged side changes
};

// The answer of the executes of reset, revert, cherry-pick, selections and fast-forward.
struct HistoryActionResult {
  RepositorySnapshot repository;
  std::string commit;
  std::string output;
};
// The same four keys for the merges.
struct MergeResult {
  RepositorySnapshot repository;
  std::string commit;
  std::string output;
};

struct UndoRedoResult {
  RepositorySnapshot repository;
  std::string message;
};

struct MergeDriver {
  std::string path;
  std::string name;
};

struct RecoveryCommit {
  std::string id;
  std::string short_id;
  CommitPerson author;
  std::string subject;
};

struct OperationRecoveryPlan {
  RepositoryState state = RepositoryState::Clean;
  std::vector<std::string> conflicted_paths;
  bool rerere_enabled = false;
  bool rerere_autoupdate = false;
  std::vector<MergeDriver> merge_drivers;
  std::vector<RecoveryCommit> commits;
  bool can_continue = false;
  bool can_skip = false;
  bool can_abort = false;
  std::optional<std::string> continue_command;
  std::optional<std::string> skip_command;
  std::optional<std::string> abort_command;
  std::optional<std::string> safety_ref;
  std::optional<std::string> original_head;
  // The step git had begun and never recorded when it was stopped from outside (killed, a
  // crash): continue would leave its commit out, so it is refused.
  std::optional<RecoveryCommit> interrupted_step;
  // The working-tree files that step left, which abort cannot restore: abort is refused
  // while any is there.
  std::vector<std::string> leftover_paths;
  // git's lock files in place: every action is refused while any is there.
  std::vector<std::string> held_lock_files;
};

constexpr auto record_description(records::Tag<PlannedCommit>) {
  return records::describe<PlannedCommit>("PlannedCommit", records::field("id", &PlannedCommit::id),
                                          records::field("subject", &PlannedCommit::subject));
}

constexpr auto record_description(records::Tag<ResetPlan>) {
  using P = ResetPlan;
  return records::describe<P>(
      "ResetPlan", records::constant("contractVersion", 1), records::field("target", &P::target),
      records::field("head", &P::head), records::field("subject", &P::subject),
      records::field("commits", &P::commits), records::field("files", &P::files),
      records::field("additions", &P::additions), records::field("deletions", &P::deletions),
      records::field("dirtyPaths", &P::dirty_paths),
      records::field("targetReachableFromHead", &P::target_reachable_from_head),
      records::field("recoveryCommand", &P::recovery_command),
      records::field("commitCount", &P::commit_count), records::field("fileCount", &P::file_count),
      records::field("worktreeFingerprint", &P::worktree_fingerprint));
}

template <PickAction Action>
constexpr auto record_description(records::Tag<PickPlan<Action>>) {
  using P = PickPlan<Action>;
  constexpr bool revert = Action == PickAction::Revert;
  return records::describe<P>(
      revert ? "RevertPlan" : "CherryPickPlan", records::constant("contractVersion", 1),
      records::field("commit", &P::commit), records::field("head", &P::head),
      records::field("subject", &P::subject), records::field("parents", &P::parents),
      records::field("mainline", &P::mainline), records::field("files", &P::files),
      records::field("additions", &P::additions), records::field("deletions", &P::deletions),
      records::field("dirtyPaths", &P::dirty_paths),
      records::field(revert ? "reachableFromHead" : "alreadyReachable", &P::reachable));
}

constexpr auto record_description(records::Tag<CherryPickSelectionPlan>) {
  using P = CherryPickSelectionPlan;
  return records::describe<P>("CherryPickSelectionPlan", records::constant("contractVersion", 1),
                              records::field("head", &P::head),
                              records::field("commits", &P::commits));
}

constexpr auto record_description(records::Tag<FastForwardPlan>) {
  using P = FastForwardPlan;
  return records::describe<P>(
      "FastForwardPlan", records::constant("contractVersion", 1),
      records::field("target", &P::target), records::field("head", &P::head),
      records::field("branch", &P::branch), records::field("subject", &P::subject),
      records::field("commits", &P::commits), records::field("files", &P::files),
      records::field("additions", &P::additions), records::field("deletions", &P::deletions),
      records::field("dirtyPaths", &P::dirty_paths),
      records::field("fastForwardPossible", &P::fast_forward_possible),
      records::field("commitCount", &P::commit_count), records::field("fileCount", &P::file_count));
}

constexpr auto enum_description(records::Tag<MergePlanKind>) {
  using enum MergePlanKind;
  return records::describe_enum("MergePlanKind", merge_plan_kind_text, AlreadyUpToDate, FastForward,
                                MergeCommit, Conflict);
}

constexpr auto record_description(records::Tag<MergePlan>) {
  using P = MergePlan;
  return records::describe<P>(
      "MergePlan", records::constant("contractVersion", 1), records::field("target", &P::target),
      records::field("targetName", &P::target_name), records::field("head", &P::head),
      records::field("mergeBase", &P::merge_base), records::field("subject", &P::subject),
      records::field("kind", &P::kind), records::field("commits", &P::commits),
      records::field("files", &P::files), records::field("additions", &P::additions),
      records::field("deletions", &P::deletions), records::field("dirtyPaths", &P::dirty_paths),
      records::field("commitCount", &P::commit_count), records::field("fileCount", &P::file_count));
}

constexpr auto record_description(records::Tag<HistoryActionResult>) {
  using R = HistoryActionResult;
  return records::describe<R>("HistoryActionResult", records::constant("contractVersion", 1),
                              records::field("repository", &R::repository),
                              records::field("commit", &R::commit),
                              records::field("output", &R::output));
}

constexpr auto record_description(records::Tag<MergeResult>) {
  using R = MergeResult;
  return records::describe<R>("MergeResult", records::constant("contractVersion", 1),
                              records::field("repository", &R::repository),
                              records::field("commit", &R::commit),
                              records::field("output", &R::output));
}

constexpr auto record_description(records::Tag<UndoRedoResult>) {
  using R = UndoRedoResult;
  return records::describe<R>("UndoRedoResult", records::constant("contractVersion", 1),
                              records::field("repository", &R::repository),
                              records::field("message", &R::message));
}

constexpr auto record_description(records::Tag<MergeDriver>) {
  return records::describe<MergeDriver>("MergeDriver", records::field("path", &MergeDriver::path),
                                        records::field("name", &MergeDriver::name));
}

constexpr auto record_description(records::Tag<RecoveryCommit>) {
  using C = RecoveryCommit;
  return records::describe<C>("RecoveryCommit", records::field("id", &C::id),
                              records::field("shortId", &C::short_id), author_fields(&C::author),
                              records::field("subject", &C::subject));
}

constexpr auto record_description(records::Tag<OperationRecoveryPlan>) {
  using P = OperationRecoveryPlan;
  return records::describe<P>(
      "OperationRecoveryPlan", records::constant("contractVersion", 1),
      records::field("state", &P::state), records::field("conflictedPaths", &P::conflicted_paths),
      records::field("rerereEnabled", &P::rerere_enabled),
      records::field("rerereAutoupdate", &P::rerere_autoupdate),
      records::field("mergeDrivers", &P::merge_drivers), records::field("commits", &P::commits),
      records::field("canContinue", &P::can_continue), records::field("canSkip", &P::can_skip),
      records::field("canAbort", &P::can_abort),
      records::field("continueCommand", &P::continue_command),
      records::field("skipCommand", &P::skip_command),
      records::field("abortCommand", &P::abort_command),
      records::field("safetyRef", &P::safety_ref),
      records::field("originalHead", &P::original_head),
      records::field("interruptedStep", &P::interrupted_step),
      records::field("leftoverPaths", &P::leftover_paths),
      records::field("heldLockFiles", &P::held_lock_files));
}

}  // namespace vellumark
