#pragma once

// The plans of history rewriting, each described once for the one writer and the interface's
// types. The executes answer with HistoryActionResult.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/inspection/changed_file.h"
#include "history/inspection/inspection_records.h"
#include "history_actions/commit_action_records.h"
#include "records/record_fields.h"

namespace vellumark {

enum class RebasePlanKind { AlreadyUpToDate, FastForward, Rebase };

constexpr std::string_view rebase_plan_kind_text(RebasePlanKind kind) {
  switch (kind) {
    case RebasePlanKind::AlreadyUpToDate:
      return "alreadyUpToDate";
    case RebasePlanKind::FastForward:
      return "fastForward";
    case RebasePlanKind::Rebase:
      return "rebase";
  }
  return "";
}

// What a rebase would replay (or, for a fast-forward, gain) and the ids it was planned from.
struct RebasePlan {
  std::string target;       // the full id the target resolves to
  std::string target_name;  // the target as typed, trimmed
  std::string head;         // the tip being rebased
  std::string merge_base;
  std::string subject;  // of the target commit
  RebasePlanKind kind = RebasePlanKind::AlreadyUpToDate;
  std::vector<PlannedCommit> commits;  // oldest first
  std::vector<ChangedFile> files;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::vector<std::string> dirty_paths;
  std::uint64_t file_count = 0;  // not sent: what take_diff_preview fills beside the files
};

// The drop of one commit of the checked-out branch and the ids it was planned from.
struct DropCommitPlan {
  std::string commit;   // full id of the commit to drop
  std::string subject;  // its subject line
  std::string head;
  std::string base;                    // the dropped commit's parent: the replay starts there
  std::vector<PlannedCommit> commits;  // the dropped commit, then each above it up to HEAD
  std::vector<std::string> dirty_paths;
};

constexpr auto record_description(records::Tag<DropCommitPlan>) {
  using P = DropCommitPlan;
  return records::describe<P>(
      "DropCommitPlan", records::constant("contractVersion", 1),
      records::field("commit", &P::commit), records::field("subject", &P::subject),
      records::field("head", &P::head), records::field("base", &P::base),
      records::field("commits", &P::commits), records::field("dirtyPaths", &P::dirty_paths));
}

// A commit dragged onto another of the checked-out branch: the range from the older of the
// two up to HEAD in its new order, and the ids it was planned from.
struct CommitReorderPlan {
  std::string source;  // full ids
  std::string target;
  std::string head;
  std::string base;                    // the parent of the older commit
  std::vector<PlannedCommit> commits;  // the range in its new order, oldest first
  std::vector<std::string> dirty_paths;
};

constexpr auto record_description(records::Tag<CommitReorderPlan>) {
  using P = CommitReorderPlan;
  return records::describe<P>(
      "CommitReorderPlan", records::constant("contractVersion", 1),
      records::field("source", &P::source), records::field("target", &P::target),
      records::field("head", &P::head), records::field("base", &P::base),
      records::field("commits", &P::commits), records::field("dirtyPaths", &P::dirty_paths));
}

// A recomposition session: the branch's safety ref and the tip it holds.
struct CommitReorderSession {
  std::string branch;
  std::string start_tip;
  std::string safety_ref;
};

constexpr auto record_description(records::Tag<CommitReorderSession>) {
  using P = CommitReorderSession;
  return records::describe<P>("CommitReorderSession", records::constant("contractVersion", 1),
                              records::field("branch", &P::branch),
                              records::field("startTip", &P::start_tip),
                              records::field("safetyRef", &P::safety_ref));
}

// A commit's message as it stands, and the remote-tracking branches that already hold it.
struct CommitMessageEditPlan {
  std::string commit;  // full ids
  std::string head;
  std::string subject;
  std::string body;
  std::vector<std::string> remote_refs;  // short names, remote HEAD pointers left out
};

constexpr auto record_description(records::Tag<CommitMessageEditPlan>) {
  using P = CommitMessageEditPlan;
  return records::describe<P>(
      "CommitMessageEditPlan", records::constant("contractVersion", 1),
      records::field("commit", &P::commit), records::field("head", &P::head),
      records::field("subject", &P::subject), records::field("body", &P::body),
      records::field("remoteRefs", &P::remote_refs));
}

// The reply of a reword: the same four keys as a history action's.
struct CommitMessageEditResult {
  RepositorySnapshot repository;
  std::string commit;
  std::string output;
};

constexpr auto record_description(records::Tag<CommitMessageEditResult>) {
  using R = CommitMessageEditResult;
  return records::describe<R>("CommitMessageEditResult", records::constant("contractVersion", 1),
                              records::field("repository", &R::repository),
                              records::field("commit", &R::commit),
                              records::field("output", &R::output));
}

constexpr auto enum_description(records::Tag<RebasePlanKind>) {
  using enum RebasePlanKind;
  return records::describe_enum("RebasePlanKind", rebase_plan_kind_text, AlreadyUpToDate,
                                FastForward, Rebase);
}

constexpr auto record_description(records::Tag<RebasePlan>) {
  using P = RebasePlan;
  return records::describe<P>(
      "RebasePlan", records::constant("contractVersion", 1), records::field("target", &P::target),
      records::field("targetName", &P::target_name), records::field("head", &P::head),
      records::field("mergeBase", &P::merge_base), records::field("subject", &P::subject),
      records::field("kind", &P::kind), records::field("commits", &P::commits),
      records::field("files", &P::files), records::field("additions", &P::additions),
      records::field("deletions", &P::deletions), records::field("dirtyPaths", &P::dirty_paths));
}

}  // namespace vellumark
