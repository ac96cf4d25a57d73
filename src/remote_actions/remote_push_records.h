/*
 * Plain structs carry what a push or a tag reconciliation would do, or what it did, and a
 * record_description overload for each gives its members their written names. Larger records hold
 * smaller ones: a stack plan its branches, a commit's tag plan its targets, a reconciliation plan
 * its changed tags. The defaulted comparisons go member by member, so a single differing id makes
 * two values unequal. Adding a member to a struct that has one widens that comparison, and the
 * member reaches the record only once it is described too.
 */
#pragma once

// The plans and results of the pushes other than the current branch's (a branch before a
// workflow runs on it, a stack of rebased branches, tags) and of the reconciliation of local
// tags with their upstream versions, described once for the one writer and the interface's
// types. A plan the interface hands back arrives as its argument record (contract::…) and is
// compared with a fresh one of these.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/record_fields.h"
#include "repository/repository_records.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

// needs_push and the count are separate facts: a missing count means it is unknown, not that it is
// zero.
struct WorkflowBranchPushPlan {
  std::string branch;
  std::string remote;
  std::string head;
  bool needs_push = false;
  // None when the remote branch's commit is not in the local repository.
  std::optional<std::uint64_t> unpushed_commits;
};

// The remote's id takes part in the comparison along with the local head, so two entries for the
// same branch differ as soon as either side has moved.
struct StackPushBranch {
  std::string branch;
  std::string head;
  std::string remote_target;
  bool operator==(const StackPushBranch&) const = default;
};

// Has no comparison of its own, unlike its branches: code that compares two stack plans has to go
// through the members, where the branches vector can be compared as a whole, order included.
struct StackPushPlan {
  std::string branch;
  std::string remote;
  std::string push_url;
  std::string root_branch;
  std::string root_target;
  // Nearest the root first, the requested branch last.
  std::vector<StackPushBranch> branches;
};

// Compares the object as well as the name, so a tag that was moved to another object is no longer
// the same target.
struct TagPushTarget {
  std::string name;
  std::string object;
  bool operator==(const TagPushTarget&) const = default;
};

// Each tag carries its own object id beside the commit's, so the two can be told apart when they
// differ.
struct TagsOnCommitPlan {
  std::string commit;
  std::vector<TagPushTarget> tags;
};

// Pushed and skipped tags are counted apart, so a result with zero pushed tags can still say how
// many were passed over. The snapshot sits in the record as a nested repository.
struct TagsOnCommitPushResult {
  RepositorySnapshot repository;
  std::string output;
  std::uint64_t pushed_tags = 0;
  std::uint64_t skipped_tags = 0;
};

// Holds both sides of the disagreement. If the local or the remote id changes, the entry no longer
// equals an earlier one of the same name.
struct ChangedTag {
  std::string name;
  std::string local_target;
  std::string remote_target;
  bool operator==(const ChangedTag&) const = default;
};

// The vector comparison depends on order: the tags "a", "b" and the tags "b", "a" are unequal
// plans. The sorting is what makes two plans with the same tags compare equal.
struct TagReconciliationPlan {
  std::string remote;
  std::string fetch_url;
  // Sorted by name, byte-wise.
  std::vector<ChangedTag> tags;
  bool operator==(const TagReconciliationPlan&) const = default;
};

// Wraps the list in a record of its own, which gives the answer a contractVersion even when there
// are no plans.
struct ChangedUpstreamTags {
  std::vector<TagReconciliationPlan> plans;
};

constexpr auto record_description(records::Tag<WorkflowBranchPushPlan>) {
  using P = WorkflowBranchPushPlan;
  return records::describe<P>(
      "WorkflowBranchPushPlan", records::constant("contractVersion", 1),
      records::field("branch", &P::branch), records::field("remote", &P::remote),
      records::field("head", &P::head), records::field("needsPush", &P::needs_push),
      records::field("unpushedCommits", &P::unpushed_commits));
}

// Carries no contractVersion of its own; StackPushPlan, which holds these entries, has one.
constexpr auto record_description(records::Tag<StackPushBranch>) {
  using B = StackPushBranch;
  return records::describe<B>("StackPushBranch", records::field("branch", &B::branch),
                              records::field("head", &B::head),
                              records::field("remoteTarget", &B::remote_target));
}

// The branches are written through their own description above, in the order of the vector, so the
// meaning of that order passes to the reader of the record.
constexpr auto record_description(records::Tag<StackPushPlan>) {
  using P = StackPushPlan;
  return records::describe<P>(
      "StackPushPlan", records::constant("contractVersion", 1),
      records::field("branch", &P::branch), records::field("remote", &P::remote),
      records::field("pushUrl", &P::push_url), records::field("rootBranch", &P::root_branch),
      records::field("rootTarget", &P::root_target), records::field("branches", &P::branches));
}

constexpr auto record_description(records::Tag<TagPushTarget>) {
  using T = TagPushTarget;
  return records::describe<T>("TagPushTarget", records::field("name", &T::name),
                              records::field("object", &T::object));
}

constexpr auto record_description(records::Tag<TagsOnCommitPlan>) {
  using P = TagsOnCommitPlan;
  return records::describe<P>("TagsOnCommitPlan", records::constant("contractVersion", 1),
                              records::field("commit", &P::commit),
                              records::field("tags", &P::tags));
}

constexpr auto record_description(records::Tag<TagsOnCommitPushResult>) {
  using R = TagsOnCommitPushResult;
  return records::describe<R>("TagsOnCommitPushResult", records::constant("contractVersion", 1),
                              records::field("repository", &R::repository),
                              records::field("output", &R::output),
                              records::field("pushedTags", &R::pushed_tags),
                              records::field("skippedTags", &R::skipped_tags));
}

// The two ids are written as separate fields, so a reader can show which side holds which. The
// version is again left to the enclosing plan.
constexpr auto record_description(records::Tag<ChangedTag>) {
  using T = ChangedTag;
  return records::describe<T>("ChangedTag", records::field("name", &T::name),
                              records::field("localTarget", &T::local_target),
                              records::field("remoteTarget", &T::remote_target));
}

// Has a contractVersion although it is also nested in ChangedUpstreamTags, so each plan in that
// list repeats the constant.
constexpr auto record_description(records::Tag<TagReconciliationPlan>) {
  using P = TagReconciliationPlan;
  return records::describe<P>("TagReconciliationPlan", records::constant("contractVersion", 1),
                              records::field("remote", &P::remote),
                              records::field("fetchUrl", &P::fetch_url),
                              records::field("tags", &P::tags));
}

constexpr auto record_description(records::Tag<ChangedUpstreamTags>) {
  using C = ChangedUpstreamTags;
  return records::describe<C>("ChangedUpstreamTags", records::constant("contractVersion", 1),
                              records::field("plans", &C::plans));
}

}  // namespace vellumark
