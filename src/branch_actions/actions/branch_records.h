/*
 * Holds the values that branch and tag commands hand to the interface, and ties each one to the
 * field names it is known by there. The work functions fill the structs; record code picks the
 * matching description by overload on the Tag argument, which carries only the type. A struct and
 * its description are separate lists, so a new member has to be added to both. The tips in the
 * checkout and deletion plans are meant to come back with the later command, so that it can tell
 * whether the branch moved in between.
 */
#pragma once

// The plans and results of the branch and tag commands, each described once for the one writer
// and the interface's types. The commands not listed answer with a bare repository snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_fields.h"
#include "repository/repository_records.h"
#include "repository/repository_snapshot.h"
#include "working_tree/worktree_list.h"

namespace vellumark {

// Shared by checkout and branch creation. Creation always reports stashed as false, because it
// only switches when HEAD already stands on the commit; output is the text git printed.
struct BranchCheckoutResult {
  RepositorySnapshot repository;
  bool stashed = false;
  std::string output;
};

// A new value needs a case in branch_checkout_relationship_name and an entry in the enum
// description further down.
enum class BranchCheckoutRelationship {
  LocalOnly,
  RemoteOnly,
  UpToDate,
  FastForward,
  LocalAhead,
  Diverged
};

// These strings are what the interface compares against, so changing one breaks its reader even
// though the C++ still compiles.
constexpr std::string_view branch_checkout_relationship_name(BranchCheckoutRelationship value) {
  switch (value) {
    case BranchCheckoutRelationship::LocalOnly:
      return "localOnly";
    case BranchCheckoutRelationship::RemoteOnly:
      return "remoteOnly";
    case BranchCheckoutRelationship::UpToDate:
      return "upToDate";
    case BranchCheckoutRelationship::FastForward:
      return "fastForward";
    case BranchCheckoutRelationship::LocalAhead:
      return "localAhead";
    case BranchCheckoutRelationship::Diverged:
      return "diverged";
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets
  // compilers warn about a forgotten case instead of leaving it to end up here as "localOnly".
  return "localOnly";
}

struct BranchCheckoutPlan {
  std::optional<WorktreeListEntry> checked_out_worktree;
  std::string branch;
  std::optional<std::string> remote;
  BranchCheckoutRelationship relationship = BranchCheckoutRelationship::LocalOnly;
  std::uint64_t local_ahead = 0;
  std::uint64_t remote_ahead = 0;
  // The two tips compared, which the execution takes back: the relationship alone would let a
  // reset drop commits that arrived after the plan was shown.
  std::optional<std::string> local_target;
  // Both tips have the same optional type as the members of ExpectedCheckoutTips, through which
  // they return to the execution.
  std::optional<std::string> remote_target;
};

// Filled by plan_branch_deletion_work; target is the full commit id that the deletion takes back
// as its expected target.
struct BranchDeletionPlan {
  std::string branch;
  std::string target;
  // True only when the checkout the plan was asked from is on this branch. A branch held by
  // another worktree leaves it false and sets worktree instead.
  bool current = false;
  // Measured against HEAD of the checkout at deletion_path. Without a HEAD commit there this stays
  // false, and unique_commits counts the branch's whole history.
  bool merged_into_head = false;
  std::uint64_t unique_commits = 0;
  // None has two meanings: no worktree holds the branch, or the main worktree the plan was asked
  // from does, in which case current is true.
  std::optional<WorktreeListEntry> worktree;
  std::string deletion_path;
  // What "worktree remove" would delete with the worktree's folder besides its tracked files.
  std::vector<std::string> ignored_worktree_files;
};

// Names are short, without their ref prefix: refs/remotes/origin/topic appears as "origin/topic",
// and an upstream that is itself a local branch as plain "main".
struct BranchUpstreamQuery {
  std::string branch;
  std::string target;
  std::optional<std::string> upstream;
  // Equal to upstream when there is one. Otherwise it may name a branch that remote_branches does
  // not contain, because nothing has been published there yet. None means that no upstream is set
  // and no remote is configured.
  std::optional<std::string> suggested_upstream;
  std::vector<std::string> remote_branches;
};

struct BranchUpstreamResetPlanRecord {
  std::string branch;
  std::string upstream;
  std::string head;
  std::string target;
  bool current = false;
  std::uint64_t local_ahead = 0;
  std::uint64_t remote_ahead = 0;
  // Compares every member, so two plans are equal only when names, commits, counts and the current
  // flag all match; a new member joins the comparison by itself.
  bool operator==(const BranchUpstreamResetPlanRecord&) const = default;
};

struct TagShorthandResolution {
  std::string input;
  std::string resolved;
  bool changed = false;
};

// The enumerators are listed by hand and their strings come from the name function, so the two
// must cover the same values.
constexpr auto enum_description(records::Tag<BranchCheckoutRelationship>) {
  using enum BranchCheckoutRelationship;
  return records::describe_enum("BranchCheckoutRelationship", branch_checkout_relationship_name,
                                LocalOnly, RemoteOnly, UpToDate, FastForward, LocalAhead, Diverged);
}

constexpr auto record_description(records::Tag<BranchCheckoutResult>) {
  using R = BranchCheckoutResult;
  // The contract version is a constant of the description and has no member in the struct, so the
  // code that fills the result cannot set it.
  return records::describe<R>("BranchCheckoutResult", records::constant("contractVersion", 1),
                              records::field("repository", &R::repository),
                              records::field("stashed", &R::stashed),
                              records::field("output", &R::output));
}

constexpr auto record_description(records::Tag<BranchCheckoutPlan>) {
  using P = BranchCheckoutPlan;
  return records::describe<P>("BranchCheckoutPlan", records::constant("contractVersion", 1),
                              records::field("checkedOutWorktree", &P::checked_out_worktree),
                              records::field("branch", &P::branch),
                              records::field("remote", &P::remote),
                              records::field("relationship", &P::relationship),
                              records::field("localAhead", &P::local_ahead),
                              records::field("remoteAhead", &P::remote_ahead),
                              records::field("localTarget", &P::local_target),
                              records::field("remoteTarget", &P::remote_target));
}

constexpr auto record_description(records::Tag<BranchDeletionPlan>) {
  using P = BranchDeletionPlan;
  // Paths are described with path_field and names or ids with field, although both are plain
  // strings in the struct. The compiler does not notice a mix-up, so a new path member has to be
  // given path_field by hand.
  return records::describe<P>(
      "BranchDeletionPlan", records::constant("contractVersion", 1),
      records::field("branch", &P::branch), records::field("target", &P::target),
      records::field("current", &P::current),
      records::field("mergedIntoHead", &P::merged_into_head),
      records::field("uniqueCommits", &P::unique_commits), records::field("worktree", &P::worktree),
      records::path_field("deletionPath", &P::deletion_path),
      records::path_field("ignoredWorktreeFiles", &P::ignored_worktree_files));
}

constexpr auto record_description(records::Tag<BranchUpstreamQuery>) {
  using Q = BranchUpstreamQuery;
  // The quoted names are the contract with the interface: a C++ member can be renamed freely, its
  // quoted name cannot.
  return records::describe<Q>("BranchUpstreamQuery", records::constant("contractVersion", 1),
                              records::field("branch", &Q::branch),
                              records::field("target", &Q::target),
                              records::field("upstream", &Q::upstream),
                              records::field("suggestedUpstream", &Q::suggested_upstream),
                              records::field("remoteBranches", &Q::remote_branches));
}

constexpr auto record_description(records::Tag<BranchUpstreamResetPlanRecord>) {
  using P = BranchUpstreamResetPlanRecord;
  // The described name lacks the "Record" suffix of the C++ type, so a search for the struct's
  // name does not find its uses in the interface.
  return records::describe<P>(
      "BranchUpstreamResetPlan", records::constant("contractVersion", 1),
      records::field("branch", &P::branch), records::field("upstream", &P::upstream),
      records::field("head", &P::head), records::field("target", &P::target),
      records::field("current", &P::current), records::field("localAhead", &P::local_ahead),
      records::field("remoteAhead", &P::remote_ahead));
}

constexpr auto record_description(records::Tag<TagShorthandResolution>) {
  using R = TagShorthandResolution;
  return records::describe<R>("TagShorthandResolution", records::constant("contractVersion", 1),
                              records::field("input", &R::input),
                              records::field("resolved", &R::resolved),
                              records::field("changed", &R::changed));
}

}  // namespace vellumark
